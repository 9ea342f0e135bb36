#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/tools/phonebook.h"
#include "console/tools/phonebook_presenter.h"

namespace shell {
class ConsoleContext;
}

namespace tools {

// "Phonebook Edit": a unit's phone book as a sortable list, with New Entry / Add, Change /
// Cancel and Remove. Every change of the unit's data rebuilds the list and selects the entry
// last chosen. Errors of the phone-book object are shown through the context's prompter and
// leave the status, mode and list as they were. GUI thread.
class TfrmPhonebookEdit : public shell::TfrmBasePopup {
  public:
    static constexpr int kHelpContext = 52;

    TfrmPhonebookEdit(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* owner = nullptr);
    ~TfrmPhonebookEdit() override;

    // Keeps the unit, makes its phone book and listens to every data change of the unit.
    void BindUnit(IQVXUnitObj& unit);

    const PhonebookPresenter& Presenter() const { return m_presenter; }

    // The list's row i (0-based, in the list's order).
    PhonebookRow Row(int i) const;
    int SelectedRow() const;

    void btnAddClick();
    void btnChangeClick();
    void btnRemoveClick();
    // A click on column or header section `column`.
    void SortColumnClick(int column);

    QTreeWidget* lstVwPhonebook;
    QLineEdit* edtName;
    QLineEdit* edtNumber;
    QComboBox* cmbSpeedDial;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnChange;
    QPushButton* btnClose;
    QLabel* lblStatus;
    shell::TkwQVXListener qvxDialerListener;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int LoadList();
    void FillSpeedDials(int speedDial);
    void UpdateButtons();
    void SelectEntry(int i);
    int FindEntry(const QString& name) const;
    void Reselect();
    void SelectNeighbour();
    void SortList();
    void RowSelected();
    void Announce();
    void DataChanged(ePropertyOrd propId);
    bool Run(const std::function<void()>& body);

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::unique_ptr<TPhonebook> m_phonebook;
    PhonebookPresenter m_presenter;
    bool m_loading = false;
};

}  // namespace tools
