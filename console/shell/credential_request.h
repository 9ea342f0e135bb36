#pragma once

#include <QString>

#include "console/shell/prompter.h"
#include "service/idl/site_interfaces.h"

namespace shell {

// What the credential prompt says when the units refused the login.
inline constexpr const char* kRefusedNotice = "The unit refused the user name or password.";

// Answers a site's credential request: asks for a user name and password, filled in with the
// site's TCPUser and TCPPass, with `notice` above them (none when empty), and writes the answer
// back (a cancelled prompt writes an empty user and the password "{CANCEL}"). True when
// answered. Throws ServiceError. GUI thread.
bool AnswerCredentialRequest(IQVXSite& site, Prompter& prompter, const QString& notice = {});

}  // namespace shell
