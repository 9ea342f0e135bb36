#pragma once

#include <QString>

#include "console/shell/user_interface.h"

class QWidget;

namespace shell {

// The checks of a new user name and password, in order: empty user or password without
// `allowEmpty` -1, a space in either -2, a confirmation that differs -3; 0 when accepted.
int ChangePasswordCheck(const QString& user,
                        const QString& password,
                        const QString& confirmation,
                        bool allowEmpty);

// Asks for a user name and a password (both at most 20 characters, the password masked),
// filled in with `user` and `password`, with `notice` above them when it is not empty,
// centred on `mainWindow`. OK: true with the typed values; Cancel: false, `user` empty and
// `password` "{CANCEL}".
bool RunUserPasswordDialog(const TUserInterface& ui,
                           QWidget* mainWindow,
                           const QString& caption,
                           const QString& notice,
                           QString& user,
                           QString& password);

// Asks for a user name and a new password twice (at most `maxLength` characters). OK with
// accepted values: true, `user` and `password` take them. Otherwise false, the values
// unchanged, `resultCode` the failed check (0 on Cancel).
bool RunChangePasswordDialog(const TUserInterface& ui,
                             const QString& caption,
                             QString& user,
                             QString& password,
                             int maxLength,
                             bool allowEmpty,
                             int& resultCode);

}  // namespace shell
