/*
 * Wraps a unit's phone-book object for lookups and edits by entry number, starting at 1. Readers
 * work on the current entry, which SetCurrent moves; the finders walk all entries, asking the
 * service for each one, and use 0 for "not found". Add and Remove rest on these finders, and a
 * call the service refuses is turned into an exception by Check.
 */
#include "console/tools/phonebook.h"

#include "console/shell/service_error.h"

namespace tools {

namespace {

BSTR Wide(const QString& text) {
    return text.toStdU16String();
}

}  // namespace

TPhonebook::TPhonebook(IQVXUnitObj& unit) {
    shell::Check(unit.get_QVXPhoneBook(m_book.ReleaseAndGetAddressOf()));
}

int TPhonebook::Count() {
    if (!m_book) {
        return 0;
    }
    short count = 0;
    shell::Check(m_book->get_EntryCount(&count));
    return count;
}

// Asks the service for the count on every call, so a loop over the entries makes one extra call
// per entry.
void TPhonebook::SetCurrent(int i) {
    if (i >= 1 && i <= Count()) {
        m_current = i;
    }
}

QString TPhonebook::CurrentName() {
    BSTR text;
    if (m_book) {
        shell::Check(m_book->get_EntryName(static_cast<short>(m_current), &text));
    }
    return QString::fromStdU16String(text);
}

QString TPhonebook::CurrentNumber() {
    BSTR text;
    if (m_book) {
        shell::Check(m_book->get_EntryNumber(static_cast<short>(m_current), &text));
    }
    return QString::fromStdU16String(text);
}

int TPhonebook::CurrentSpeedDial() {
    short speedDial = 0;
    if (m_book) {
        shell::Check(m_book->get_EntrySpeedDial(static_cast<short>(m_current), &speedDial));
    }
    return speedDial;
}

// Shared by the name and number searches; `get` selects the property to compare. m_book needs no
// check here, since Count() is 0 without a phone book and the loop does not run.
int TPhonebook::FindText(HRESULT (IQVXPhoneBook::*get)(short, BSTR*), const QString& text) {
    const int count = Count();
    for (int i = 1; i <= count; ++i) {
        BSTR entry;
        shell::Check((m_book.Get()->*get)(static_cast<short>(i), &entry));
        if (QString::fromStdU16String(entry).compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return 0;
}

int TPhonebook::NameIndex(const QString& name) {
    return FindText(&IQVXPhoneBook::get_EntryName, name);
}

int TPhonebook::NumberIndex(const QString& number) {
    return FindText(&IQVXPhoneBook::get_EntryNumber, number);
}

int TPhonebook::SpeedDialIndex(int speedDial) {
    // 0 means no speed dial, which many entries can share, so it does not count as taken.
    if (speedDial == 0) {
        return 0;
    }
    const int count = Count();
    for (int i = 1; i <= count; ++i) {
        short entry = 0;
        shell::Check(m_book->get_EntrySpeedDial(static_cast<short>(i), &entry));
        if (entry == speedDial) {
            return i;
        }
    }
    return 0;
}

bool TPhonebook::Add(int speedDial, const QString& name, const QString& number) {
    // The range is checked before the value is narrowed to short. As NameIndex ignores case,
    // "Office" is refused when "OFFICE" exists.
    if (!m_book || speedDial < 0 || speedDial > kPhonebookEntries ||
        SpeedDialIndex(speedDial) != 0 || NameIndex(name) != 0) {
        return false;
    }
    shell::Check(m_book->AddEntry(static_cast<short>(speedDial), Wide(name), Wide(number)));
    return true;
}

bool TPhonebook::Update(int index, int speedDial, const QString& name, const QString& number) {
    // NameIndex gives 0 for an unknown name, so its result can be passed straight in and ends
    // here.
    if (!m_book || index < 1) {
        return false;
    }
    shell::Check(m_book->UpdateEntry(
        static_cast<short>(index), static_cast<short>(speedDial), Wide(name), Wide(number)));
    return true;
}

bool TPhonebook::Remove(const QString& name) {
    if (!m_book || NameIndex(name) <= 0) {
        return false;
    }
    shell::Check(m_book->DeleteEntry(Wide(name)));
    return true;
}

}  // namespace tools
