/*
 * Passes a site's stored login through a prompt and back to the site, stopping at the first site
 * call that fails.
 */
#include "console/shell/credential_request.h"

#include "console/shell/prompter.h"
#include "console/shell/service_error.h"

namespace shell {

bool AnswerCredentialRequest(IQVXSite& site, Prompter& prompter, const QString& notice) {
    BSTR user;
    BSTR password;
    Check(site.get_TCPUser(&user));
    Check(site.get_TCPPass(&password));
    QString userText = QString::fromStdU16String(user);
    QString passwordText = QString::fromStdU16String(password);
    const bool answered = prompter.UserPasswordDialog(
        QStringLiteral("Remote Site Authentication"), notice, userText, passwordText);
    // The prompt edits both strings in place, and they are written back even when it was
    // cancelled, so the site receives the cancel marker too.
    Check(site.put_TCPUser(userText.toStdU16String()));
    Check(site.put_TCPPass(passwordText.toStdU16String()));
    return answered;
}

}  // namespace shell
