#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tools {

// What the macro builder shows and decides without a display: the working copy of a macro's
// lines (each the fields the list parser wrote, at fixed positions: 0 unit type, 1 device id,
// 2 command, 3 channel, 4 group, then the values), the current line (1-based, 0 for none),
// the modified and selection-restore flags and the rules of the buttons. QtCore only.
class MacroBuilderPresenter {
  public:
    // One line of the working copy. A line whose command the builder's set does not offer
    // (the service takes more in a macro) keeps its stored text as it stands, shown split at
    // its blanks; it is read-only: never loaded into the editor, saved back unchanged.
    struct Line {
        QStringList fields;
        QString keptText;

        bool ReadOnly() const { return !keptText.isEmpty(); }
    };

    // The question answers of the console's boxes.
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kCancel = 2;

    struct EditorState {
        bool editor = false;
        bool add = false;
        bool insert = false;
        bool replace = false;
        bool remove = false;
    };

    struct ListState {
        bool list = false;
        bool save = false;
        bool saveAs = false;
        bool run = false;
        bool print = false;
        bool record = false;
    };

    // "#" + unit type + device id, then every further field after one blank; "" with fewer
    // than three fields.
    static QString LineText(const QStringList& fields);
    // "%d %s", with "*" in front for a macro the unit reports present.
    static QString MacroCaption(int number, const QString& name, bool present);
    // Default, cache, current with error and current allow editing.
    static bool QualityAllowsEdit(int quality);
    // Whether `line` addresses the unit itself: "#.." or its type letter and its device id in
    // upper-case hexadecimal.
    static bool TargetsThisUnit(const QString& line, QChar unitLetter, int deviceId);
    // Object-library names (which become file names) refuse " * / : < > ? \ and |.
    static bool IsForbiddenNameCharacter(QChar c);
    static bool IsAllowedObjectName(const QString& name);
    static bool IsSelfCall(const QString& command,
                           const QString& arg0,
                           int macroNo,
                           const QString& line,
                           QChar unitLetter,
                           int deviceId);

    const QList<Line>& Lines() const { return m_lines; }

    int LineCount() const { return static_cast<int>(m_lines.size()); }

    // The text of line `line` (1-based): built from its fields, or kept; empty for no line.
    QString LineTextOf(int line) const;
    // Whether line `line` is one kept as its text.
    bool IsReadOnly(int line) const;

    int CurrentLine() const { return m_currentLine; }

    void SetCurrentLine(int line) { m_currentLine = line; }

    // Writes one field the list parser reports into the current line (appending it when it
    // does not exist yet); nothing while there is no current line. `hasConstGroup` and
    // `hasChannel` describe the line's command.
    void WriteColumn(long argType, const QString& newArg, bool hasConstGroup, bool hasChannel);
    // Makes the current line (appending it when it does not exist yet) a read-only one holding
    // `text`; nothing while there is no current line.
    void KeepText(const QString& text);
    void ClearLines();
    // An empty line before line `line` (1 to LineCount); false and nothing changed otherwise.
    bool InsertEmpty(int line);
    // Deletes the current line; the current line becomes 0 when none are left, else stays
    // within the list. False when there is no current line.
    bool DeleteCurrent();
    // Moves line `from` by dropping it on line `onto` (both 1-based): a drop on the last line
    // appends it, a drop on a line below puts it after that line, on one above before it. The
    // moved line becomes current. False when either is not a line.
    bool DropLine(int from, int onto);

    bool Modified() const { return m_modified; }

    // False when the flag already had that value.
    bool SetModified(bool modified);

    bool SelectionRestore() const { return m_selectionRestore; }

    void ResetFlags();
    // The answer to a switch of the current macro: Cancel while the restore flag is set, No
    // while unmodified, else what `ask` answers (Cancel for anything but Yes and No). A Cancel
    // inverts the restore flag.
    int SwitchAnswer(const std::function<int()>& ask);
    // The lists were put back on the current macro after a Cancel. That restore is the switch
    // the restore flag stands for; it raises no switch of its own, so the flag is used up here
    // and the next switch is the operator's.
    void SelectionRestored();

    EditorState EditorStateFor(int quality, bool hasCommand) const;
    ListState ListStateFor(int quality, bool macroPresent) const;

  private:
    void Put(QStringList& fields, int position, const QString& text);

    // The current line, appended (with any missing before it) when it does not exist yet.
    Line& CurrentLineEntry();

    QList<Line> m_lines;
    int m_currentLine = 0;
    bool m_modified = false;
    bool m_selectionRestore = false;
};

}  // namespace tools
