#pragma once

#include <QString>

#include "platform/com/com_ptr.h"
#include "service/idl/telco_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace tools {

inline constexpr int kPhonebookEntries = 20;

// A unit's phone book as the phone-book dialog and the dialer use it: entries 1 to Count in
// the phone-book object's order, a current entry, and the checks made before the object is
// asked to add, change or remove. A unit without a phone book reads as an empty one. Calls
// throw shell::ServiceError with the service's text when the object refuses. GUI thread.
class TPhonebook {
  public:
    explicit TPhonebook(IQVXUnitObj& unit);

    int Count();
    // Current := i when 1 <= i <= Count; otherwise unchanged.
    void SetCurrent(int i);

    int Current() const { return m_current; }

    QString CurrentName();
    QString CurrentNumber();
    int CurrentSpeedDial();

    // The first entry whose name (number) equals `name` (`number`) without regard to case; 0
    // when none.
    int NameIndex(const QString& name);
    int NumberIndex(const QString& number);
    // The first entry with that speed dial; 0 when none or for 0.
    int SpeedDialIndex(int speedDial);

    // False (nothing sent) when another entry has the speed dial, the name is present, or the
    // speed dial is outside 0 to 20; otherwise adds the entry.
    bool Add(int speedDial, const QString& name, const QString& number);
    // False for an index below 1; otherwise writes entry `index`.
    bool Update(int index, int speedDial, const QString& name, const QString& number);
    // True when the name was present and is deleted.
    bool Remove(const QString& name);

    // The phone-book object itself; null when the unit has none.
    IQVXPhoneBook* Object() const { return m_book.Get(); }

  private:
    int FindText(HRESULT (IQVXPhoneBook::*get)(short, BSTR*), const QString& text);

    com::ComPtr<IQVXPhoneBook> m_book;
    int m_current = 1;
};

}  // namespace tools
