#pragma once

#include "service/idl/site_interfaces.h"

namespace shell {

class Prompter;

// Answers a site's credential request: asks for a user name and password, filled in with the
// site's TCPUser and TCPPass, and writes the answer back (a cancelled prompt writes an empty
// user and the password "{CANCEL}"). Throws ServiceError. GUI thread.
void AnswerCredentialRequest(IQVXSite& site, Prompter& prompter);

}  // namespace shell
