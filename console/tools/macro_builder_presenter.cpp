#include "console/tools/macro_builder_presenter.h"

namespace tools {

namespace {

enum ArgType : long {
    kArgUnitType = 0,
    kArgDeviceId = 1,
    kArgCommand = 2,
    kArgGroup = 3,
    kArgChannel = 4,
    kArgFirstValue = 5,
    kArgLastValue = 9,
};

// Columns run unit type, device id, command, channel, group, values, so channel and group sit in
// the opposite order to their argument types 3 and 4.
constexpr int kChannelPosition = 3;
constexpr int kGroupPosition = 4;

}  // namespace

// The first two fields join without a space: B, A, MACRO, 12 gives "#BA MACRO 12". With fewer than
// three fields there is no command yet, and the result is empty.
QString MacroBuilderPresenter::LineText(const QStringList& fields) {
    if (fields.size() < 3) {
        return {};
    }
    QString text = QStringLiteral("#") + fields[0] + fields[1];
    for (qsizetype k = 2; k < fields.size(); ++k) {
        text += QChar(u' ');
        text += fields[k];
    }
    return text;
}

QString MacroBuilderPresenter::MacroCaption(int number, const QString& name, bool present) {
    // The name is substituted last, so a percent sign in it is never taken for a placeholder.
    return (present ? QStringLiteral("*") : QString()) +
           QStringLiteral("%1 %2").arg(number).arg(name);
}

bool MacroBuilderPresenter::QualityAllowsEdit(int quality) {
    return quality == 1 || quality == 2 || quality == 5 || quality == 6;
}

// The address "#.." matches whatever the unit. Otherwise letter and digit must both match: for
// unit B with device id 10, "#BA" matches and "#B3" does not.
bool MacroBuilderPresenter::TargetsThisUnit(const QString& line, QChar unitLetter, int deviceId) {
    if (line.size() < 3 || line[0] != u'#') {
        return false;
    }
    if (line[1] == u'.' && line[2] == u'.') {
        return true;
    }
    // Device ids run 0 to 15, so the id is one hexadecimal digit at position 2.
    return line[1] == unitLetter && line.mid(2, 1) == QString::number(deviceId, 16).toUpper();
}

// The same macro number sent to another unit is not a self call, hence the address check.
bool MacroBuilderPresenter::IsSelfCall(const QString& command,
                                       const QString& arg0,
                                       int macroNo,
                                       const QString& line,
                                       QChar unitLetter,
                                       int deviceId) {
    return command == QStringLiteral("MACRO") && arg0 == QString::number(macroNo) &&
           TargetsThisUnit(line, unitLetter, deviceId);
}

bool MacroBuilderPresenter::IsForbiddenNameCharacter(QChar c) {
    return QStringLiteral("\"*/:<>?\\|").contains(c);
}

// Object names become file names, so blank names and characters that Windows reserves are refused.
bool MacroBuilderPresenter::IsAllowedObjectName(const QString& name) {
    if (name.trimmed().isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (IsForbiddenNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

QString MacroBuilderPresenter::LineTextOf(int line) const {
    if (line < 1 || line > LineCount()) {
        return {};
    }
    const Line& entry = m_lines[line - 1];
    return entry.ReadOnly() ? entry.keptText : LineText(entry.fields);
}

bool MacroBuilderPresenter::IsReadOnly(int line) const {
    return line >= 1 && line <= LineCount() && m_lines[line - 1].ReadOnly();
}

// Grows the list with empty lines up to the current one. Callers must first check that the current
// line is at least 1, or the index would be negative.
MacroBuilderPresenter::Line& MacroBuilderPresenter::CurrentLineEntry() {
    while (LineCount() < m_currentLine) {
        m_lines.append(Line());
    }
    return m_lines[m_currentLine - 1];
}

// Pads with empty fields, so columns may arrive out of order: a group written right after the
// command leaves an empty channel column at 3.
void MacroBuilderPresenter::Put(QStringList& fields, int position, const QString& text) {
    while (fields.size() < position) {
        fields.append(QString());
    }
    if (fields.size() == position) {
        fields.append(text);
    } else {
        fields[position] = text;
    }
}

void MacroBuilderPresenter::WriteColumn(long argType,
                                        const QString& newArg,
                                        bool hasConstGroup,
                                        bool hasChannel) {
    if (m_currentLine < 1) {
        return;
    }
    Line& line = CurrentLineEntry();
    line.keptText.clear();
    QStringList& fields = line.fields;
    switch (argType) {
        case kArgUnitType:
        case kArgDeviceId:
            Put(fields, static_cast<int>(argType), newArg);
            break;
        case kArgCommand:
            // A new command drops the arguments of the old one, so the command has to be written
            // before its channel, group and values.
            while (fields.size() > 2) {
                fields.removeLast();
            }
            Put(fields, 2, newArg);
            break;
        case kArgGroup:
            Put(fields, kGroupPosition, newArg);
            break;
        case kArgChannel:
            Put(fields, kChannelPosition, newArg);
            break;
        default:
            if (argType >= kArgFirstValue && argType <= kArgLastValue) {
                // A command without a group or a channel has its values where those would be.
                int position = static_cast<int>(argType);
                // Argument type 5 lands in column 5 when neither shift applies, in 4 when one
                // does, and in 3, right after the command, when both do.
                if (hasConstGroup) {
                    --position;
                }
                if (!hasChannel) {
                    --position;
                }
                Put(fields, position, newArg);
            }
            break;
    }
}

void MacroBuilderPresenter::KeepText(const QString& text) {
    if (m_currentLine < 1) {
        return;
    }
    Line& line = CurrentLineEntry();
    line.keptText = text;
    // "#" with the unit type and the device id, then every word in its own column.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // Taking value(0) yields an empty string for blank text, which leaves two empty address fields
    // instead of an out-of-range access.
    const QString address = words.value(0);
    line.fields = QStringList{address.mid(1, 1), address.mid(2)} + words.mid(1);
}

void MacroBuilderPresenter::ClearLines() {
    m_lines.clear();
    m_currentLine = 0;
}

// The current line number stays as it is, so inserting at the current line makes the new empty
// line the one that the next column writes fill.
bool MacroBuilderPresenter::InsertEmpty(int line) {
    if (line < 1 || line > LineCount()) {
        return false;
    }
    m_lines.insert(line - 1, Line());
    return true;
}

bool MacroBuilderPresenter::DeleteCurrent() {
    if (m_currentLine < 1 || m_currentLine > LineCount()) {
        return false;
    }
    m_lines.removeAt(m_currentLine - 1);
    if (m_lines.isEmpty()) {
        m_currentLine = 0;
    } else if (m_currentLine > LineCount()) {
        m_currentLine = LineCount();
    }
    return true;
}

// Inserts a copy and then removes the original, so the moved line ends up at number `onto` and
// becomes current. Moving 1 onto 3 of 5 inserts at index 3, removes index 0 and leaves the line at
// 3; moving 4 onto 2 inserts at index 1 and removes index 4.
bool MacroBuilderPresenter::DropLine(int from, int onto) {
    const int count = LineCount();
    if (from < 1 || from > count || onto < 1 || onto > count || from == onto) {
        return false;
    }
    const Line moved = m_lines[from - 1];
    int copyAt = 0;
    if (onto == count) {
        m_lines.append(moved);
        copyAt = count;
    } else {
        copyAt = from < onto ? onto : onto - 1;
        m_lines.insert(copyAt, moved);
    }
    int dragged = from - 1;
    // A copy placed before the original pushes it down by one; otherwise removing the original
    // pulls the copy up by one.
    if (copyAt <= dragged) {
        ++dragged;
    } else {
        --copyAt;
    }
    m_lines.removeAt(dragged);
    m_currentLine = copyAt + 1;
    return true;
}

// Returns true only on a real change, so a caller can skip work when the flag already had that
// value.
bool MacroBuilderPresenter::SetModified(bool modified) {
    if (m_modified == modified) {
        return false;
    }
    m_modified = modified;
    return true;
}

void MacroBuilderPresenter::ResetFlags() {
    m_modified = false;
    m_selectionRestore = false;
}

// An unmodified macro answers kNo without asking, and any reply other than yes or no counts as
// cancel. A cancel arms the restore flag, so the next call, such as one caused by putting the old
// selection back, is cancelled without a second question and disarms it.
int MacroBuilderPresenter::SwitchAnswer(const std::function<int()>& ask) {
    int answer = kCancel;
    if (!m_selectionRestore) {
        answer = m_modified ? ask() : kNo;
        if (answer != kYes && answer != kNo) {
            answer = kCancel;
        }
    }
    if (answer == kCancel) {
        m_selectionRestore = !m_selectionRestore;
    }
    return answer;
}

// Disarms the flag when restoring the selection caused no further call; otherwise the next real
// switch would be cancelled unasked.
void MacroBuilderPresenter::SelectionRestored() {
    m_selectionRestore = false;
}

MacroBuilderPresenter::EditorState MacroBuilderPresenter::EditorStateFor(int quality,
                                                                         bool hasCommand) const {
    EditorState state;
    if (!QualityAllowsEdit(quality)) {
        return state;
    }
    const bool onLine = m_currentLine >= 1;
    state.editor = true;
    // Deleting needs only a current line, adding only a command; insert and replace need both.
    state.remove = onLine;
    state.add = hasCommand;
    state.insert = hasCommand && onLine;
    state.replace = hasCommand && onLine;
    return state;
}

MacroBuilderPresenter::ListState MacroBuilderPresenter::ListStateFor(int quality,
                                                                     bool macroPresent) const {
    ListState state;
    if (!QualityAllowsEdit(quality)) {
        return state;
    }
    state.list = true;
    // Saving depends on unsaved changes, while run and print depend on the macro being present,
    // whether or not the working copy differs.
    state.save = m_modified;
    state.saveAs = m_modified;
    state.run = macroPresent;
    state.print = macroPresent;
    state.record = true;
    return state;
}

}  // namespace tools
