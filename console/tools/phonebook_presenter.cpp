/*
 * Orders phone-book rows for two lists, checks typed numbers and tracks which speed dials are
 * taken. The free-dial search and the choice list read the used table, so a caller clears it and
 * marks the dials of the whole book before asking for either.
 */
#include "console/tools/phonebook_presenter.h"

#include "console/tools/phonebook.h"

namespace tools {

namespace {

constexpr int kMaxNumberLength = 44;

int CompareTexts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

const QString& ColumnText(const PhonebookRow& row, int column) {
    return column == 1 ? row.name : column == 2 ? row.number : row.speedDial;
}

bool IsDialCharacter(QChar c) {
    return c.isDigit() || c == u'*' || c == u'#' || c == u',';
}

}  // namespace

int ComparePhonebookRows(const PhonebookRow& a, const PhonebookRow& b, int column) {
    // Two dials compare by value, so "9" precedes "10", which a text compare would reverse. A row
    // without a dial goes first here, as an empty text sorts lowest.
    if (column == 0 && !a.speedDial.isEmpty() && !b.speedDial.isEmpty()) {
        return a.speedDial.toInt() - b.speedDial.toInt();
    }
    return CompareTexts(ColumnText(a, column), ColumnText(b, column));
}

bool DialerRowBefore(const PhonebookRow& a, const PhonebookRow& b) {
    // Two rows without a dial give false both ways, as a strict ordering must.
    if (a.speedDial.isEmpty() || b.speedDial.isEmpty()) {
        return !a.speedDial.isEmpty() && b.speedDial.isEmpty();
    }
    return a.speedDial.toInt() < b.speedDial.toInt();
}

QValidator::State DialNumberValidator::validate(QString& input, int&) const {
    if (input.size() > kMaxNumberLength) {
        return Invalid;
    }
    for (QChar c : input) {
        if (!IsDialCharacter(c)) {
            return Invalid;
        }
    }
    return Acceptable;
}

void PhonebookPresenter::MarkSpeedDial(int speedDial) {
    if (speedDial >= 1 && speedDial <= kPhonebookEntries) {
        m_used[static_cast<std::size_t>(speedDial)] = true;
    }
}

int PhonebookPresenter::FirstFreeSpeedDial() const {
    for (int n = 1; n <= kPhonebookEntries; ++n) {
        if (!m_used[static_cast<std::size_t>(n)]) {
            return n;
        }
    }
    return kNoFreeSpeedDial;
}

QStringList PhonebookPresenter::SpeedDialChoices(int speedDial, int& selected) const {
    QStringList choices{QStringLiteral("None")};
    selected = 0;
    for (int n = 1; n <= kPhonebookEntries; ++n) {
        // The entry's own dial is offered although it is marked used: with 1 to 3 used and
        // speedDial 2, the choices are None, 2, 4, 5 and on, and selected is 1.
        if (!m_used[static_cast<std::size_t>(n)] || n == speedDial) {
            if (n == speedDial) {
                selected = static_cast<int>(choices.size());
            }
            choices << QString::number(n);
        }
    }
    return choices;
}

int PhonebookPresenter::SpeedDialOf(const QString& choice) {
    return choice.toInt();
}

void PhonebookPresenter::SortBy(int column) {
    // Compares with the old column, so it must run before the new one is stored.
    m_ascending = column == m_sortColumn ? !m_ascending : true;
    m_sortColumn = column;
}

}  // namespace tools
