#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace views {

// The longest name of an object-library file, without its extension.
inline constexpr int kMaxObjectNameLength = 30;

// Whether `key` is one of the characters a typed object name never takes: the double quote
// and * / : < > ? \ |.
bool IsRefusedObjectNameChar(QChar key);

// The rule for the name part of an object-library file (the name before "." and the
// extension), for every writer and renamer of those files: the text trimmed of surrounding
// white space, 1 to 30 characters, none of the refused characters (so never a folder part),
// no control character, not "." or "..". The name to use, or nothing when it breaks the rule.
std::optional<QString> CheckedObjectName(const QString& typed);

// Drops the refused characters typed into the edits it watches. Pasted text passes: names are
// checked whole by CheckedObjectName before they are used.
class ObjectNameKeyFilter final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace views
