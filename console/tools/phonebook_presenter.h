#pragma once

#include <QString>
#include <QStringList>
#include <QValidator>
#include <array>

namespace tools {

// One row of a phone-book list: the speed-dial caption (empty for none), name and number.
struct PhonebookRow {
    QString speedDial;
    QString name;
    QString number;
};

// The phone-book dialog's order of two rows by `column` (0 speed dial, 1 name, 2 number),
// ascending: below 0 when `a` comes first. Speed dials compare by value when both rows have
// one, else as texts; names and numbers as texts; texts without regard to case. Descending is
// the reverse.
int ComparePhonebookRows(const PhonebookRow& a, const PhonebookRow& b, int column);

// The dialer's order: rows with a speed dial by its value, then the rows without.
bool DialerRowBefore(const PhonebookRow& a, const PhonebookRow& b);

// A number box's rule: at most 44 of the digits, "*", "#" and ",", typed or pasted.
class DialNumberValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

enum class PhonebookMode { Browse, NewEntry };

// The phone-book dialog's state apart from its controls: which speed dials are used, the
// mode, the entry to select after a rebuild and the sort. GUI thread.
class PhonebookPresenter {
  public:
    static constexpr int kNoFreeSpeedDial = -1;

    void ClearSpeedDials() { m_used.fill(false); }

    // Marks 1 to 20 used; other values are ignored.
    void MarkSpeedDial(int speedDial);
    // The smallest free speed dial; kNoFreeSpeedDial when all twenty are used.
    int FirstFreeSpeedDial() const;
    // "None", then every speed dial that is free or equals `speedDial`, ascending; `selected`
    // gets the row of `speedDial` (0, "None", when it is 0 or not listed).
    QStringList SpeedDialChoices(int speedDial, int& selected) const;
    // The speed dial of a choice's text: "None" (or any non-number) gives 0.
    static int SpeedDialOf(const QString& choice);

    PhonebookMode Mode() const { return m_mode; }

    void SetMode(PhonebookMode mode) { m_mode = mode; }

    const QString& RememberedName() const { return m_rememberedName; }

    void SetRememberedName(const QString& name) { m_rememberedName = name; }

    int SortColumn() const { return m_sortColumn; }

    bool Ascending() const { return m_ascending; }

    // A click on a column: the sort column again reverses, another starts ascending.
    void SortBy(int column);

  private:
    std::array<bool, 21> m_used{};
    PhonebookMode m_mode = PhonebookMode::Browse;
    QString m_rememberedName;
    int m_sortColumn = 0;
    bool m_ascending = true;
};

}  // namespace tools
