/*
 * Shows a unit's phone book as a sortable list and lets the operator add, change and remove
 * entries. Edits go through TPhonebook; Announce then fires a phone-book change, and DataChanged
 * answers such a notice by reading the whole list again, so the button handlers do not edit rows
 * themselves. The presenter keeps the mode, the sorting, the speed dials in use and the remembered
 * name, by which the selection is found again after a reload. m_loading keeps selection signals
 * raised by a rebuild from counting as the operator's choice.
 */
#include "console/tools/phonebook_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/tools/flag_guard.h"
#include "console/views/unit_notice.h"

namespace tools {

namespace {

constexpr int kNameLength = 16;
constexpr int kNumberLength = 44;

// The column order 0 speed dial, 1 name, 2 number is shared with the header labels and with
// LoadList; change all three together.
PhonebookRow RowOf(const QTreeWidgetItem& item) {
    return {item.text(0), item.text(1), item.text(2)};
}

// A list row that sorts by the dialog's comparison of its sort column.
class PhonebookItem final : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Gives the ascending order whatever the direction shown, since Qt swaps the two items for a
    // descending sort. An item outside a list compares by column 0.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return ComparePhonebookRows(RowOf(*this), RowOf(other), column) < 0;
    }
};

}  // namespace

TfrmPhonebookEdit::TfrmPhonebookEdit(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_context(context) {
    setWindowTitle(QStringLiteral("Phonebook Edit"));
    auto* layout = new QVBoxLayout(this);
    lstVwPhonebook = new QTreeWidget(this);
    lstVwPhonebook->setObjectName(QStringLiteral("lstVwPhonebook"));
    lstVwPhonebook->setRootIsDecorated(false);
    lstVwPhonebook->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstVwPhonebook->setSelectionMode(QAbstractItemView::SingleSelection);
    lstVwPhonebook->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstVwPhonebook->setHeaderLabels(
        {QStringLiteral("Speed Dial"), QStringLiteral("Name"), QStringLiteral("Number")});
    lstVwPhonebook->setColumnWidth(0, 80);
    lstVwPhonebook->setColumnWidth(1, 150);
    lstVwPhonebook->setColumnWidth(2, 129);
    lstVwPhonebook->header()->setSectionsClickable(true);
    lstVwPhonebook->header()->setSortIndicatorShown(true);
    lstVwPhonebook->setMinimumWidth(380);
    layout->addWidget(lstVwPhonebook);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(kNameLength);
    fields->addWidget(edtName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Number:"), this), 1, 0);
    edtNumber = new QLineEdit(this);
    edtNumber->setMaxLength(kNumberLength);
    // setValidator takes no ownership; the line edit frees the validator as its parent.
    edtNumber->setValidator(new DialNumberValidator(edtNumber));
    fields->addWidget(edtNumber, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Speed Dial No."), this), 2, 0);
    cmbSpeedDial = new QComboBox(this);
    fields->addWidget(cmbSpeedDial, 2, 1);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("New Entry"), this);
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnChange = new QPushButton(QStringLiteral("Change"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {btnAdd, btnRemove, btnChange, btnClose}) {
        // Otherwise Enter in one of the fields would press a button, as QDialog gives push buttons
        // auto-default behaviour.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    lblStatus = new QLabel(this);
    layout->addWidget(lblStatus);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnChange, &QPushButton::clicked, this, [this] { btnChangeClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(lstVwPhonebook, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing the selection raises this signal too, and then there is no row to load.
        if (!m_loading && SelectedRow() >= 0) {
            RowSelected();
        }
    });
    connect(lstVwPhonebook->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortColumnClick(column);
    });
    connect(&qvxDialerListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) { DataChanged(propId); });
}

TfrmPhonebookEdit::~TfrmPhonebookEdit() {
    // Stops the notices before the members that DataChanged works with are destroyed.
    qvxDialerListener.Disconnect();
}

// Runs `body` with service errors shown by the prompter; false when it ended in one. Code after
// the throwing call inside `body` is skipped, so anything to be undone has to be handled by the
// caller.
bool TfrmPhonebookEdit::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

// Connects the listener before the first load, so a change made during or after that load is not
// missed for want of a connection. An error from the TPhonebook constructor goes to the caller,
// while one from the load goes to the prompter.
void TfrmPhonebookEdit::BindUnit(IQVXUnitObj& unit) {
    m_unit = &unit;
    m_phonebook = std::make_unique<TPhonebook>(unit);
    qvxDialerListener.ConnectTo(unit);
    const views::UnitAddress address = views::AddressOf(unit);
    qvxDialerListener.AddDataFilterS(address.typeId,
                                     address.deviceId,
                                     static_cast<eGroup>(255),
                                     255,
                                     255,
                                     PRP_ALL,
                                     QStringLiteral("PEdit: ALL"));
    Run([this] {
        LoadList();
        Reselect();
    });
}

void TfrmPhonebookEdit::showEvent(QShowEvent* event) {
    shell::TfrmBasePopup::showEvent(event);
    m_context.CurrentHelpContext = kHelpContext;
}

// An index outside the list, including the -1 of SelectedRow(), gives an empty row, so callers can
// pass the selection on unchecked.
PhonebookRow TfrmPhonebookEdit::Row(int i) const {
    const QTreeWidgetItem* item = lstVwPhonebook->topLevelItem(i);
    return item ? RowOf(*item) : PhonebookRow{};
}

int TfrmPhonebookEdit::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = lstVwPhonebook->selectedItems();
    return selected.isEmpty() ? -1 : lstVwPhonebook->indexOfTopLevelItem(selected.front());
}

// Rebuilds the rows from the phone book and collects the speed dials in use anew. The old items
// and their selection are gone afterwards, so the caller follows it with Reselect().
int TfrmPhonebookEdit::LoadList() {
    FlagGuard loading(m_loading);
    m_presenter.ClearSpeedDials();
    const int count = m_phonebook ? m_phonebook->Count() : 0;
    lstVwPhonebook->setUpdatesEnabled(false);
    lstVwPhonebook->clear();
    const bool any = count > 0;
    for (QWidget* widget : {static_cast<QWidget*>(btnRemove),
                            static_cast<QWidget*>(btnChange),
                            static_cast<QWidget*>(edtName),
                            static_cast<QWidget*>(edtNumber),
                            static_cast<QWidget*>(cmbSpeedDial)}) {
        widget->setEnabled(any);
    }
    for (int i = 1; i <= count; ++i) {
        // The three readers below work on the phone book's current entry, so it has to be moved
        // first.
        m_phonebook->SetCurrent(i);
        const int speedDial = m_phonebook->CurrentSpeedDial();
        auto* item = new PhonebookItem(lstVwPhonebook);
        // Without a speed dial the column stays blank and nothing is marked as taken; RowSelected
        // reads the blank back as 0.
        if (speedDial > 0) {
            item->setText(0, QString::number(speedDial));
            m_presenter.MarkSpeedDial(speedDial);
        }
        item->setText(1, m_phonebook->CurrentName());
        item->setText(2, m_phonebook->CurrentNumber());
    }
    SortList();
    lstVwPhonebook->setUpdatesEnabled(true);
    // With 19 entries one more can be added; with 20 the phone book is full.
    btnAdd->setEnabled(count < kPhonebookEntries);
    return count;
}

void TfrmPhonebookEdit::SortList() {
    const Qt::SortOrder order = m_presenter.Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    lstVwPhonebook->sortItems(m_presenter.SortColumn(), order);
    lstVwPhonebook->header()->setSortIndicator(m_presenter.SortColumn(), order);
}

// The presenter settles the column and direction for the click; SortList then applies both to the
// rows and to the header's arrow.
void TfrmPhonebookEdit::SortColumnClick(int column) {
    m_presenter.SortBy(column);
    FlagGuard loading(m_loading);
    SortList();
}

void TfrmPhonebookEdit::FillSpeedDials(int speedDial) {
    int selected = 0;
    cmbSpeedDial->clear();
    // The call also sets `selected` to the row to show, so it has to come before setCurrentIndex.
    cmbSpeedDial->addItems(m_presenter.SpeedDialChoices(speedDial, selected));
    cmbSpeedDial->setCurrentIndex(selected);
}

// Dresses the form for the presenter's mode, so it is called after SetMode. In Browse the fields
// keep their text; for a new entry they are emptied, the first free speed dial is offered, and the
// Add and Change buttons serve as Add and Cancel.
void TfrmPhonebookEdit::UpdateButtons() {
    if (m_presenter.Mode() == PhonebookMode::Browse) {
        btnAdd->setText(QStringLiteral("New Entry"));
        btnChange->setText(QStringLiteral("Change"));
        const bool any = lstVwPhonebook->topLevelItemCount() > 0;
        btnRemove->setEnabled(any);
        btnChange->setEnabled(any);
        return;
    }
    btnRemove->setEnabled(false);
    // An empty list has left these disabled, and the first entry could not be typed in otherwise.
    for (QWidget* widget : {static_cast<QWidget*>(edtName),
                            static_cast<QWidget*>(edtNumber),
                            static_cast<QWidget*>(cmbSpeedDial)}) {
        widget->setEnabled(true);
    }
    edtName->clear();
    edtNumber->clear();
    btnAdd->setText(QStringLiteral("Add"));
    btnChange->setText(QStringLiteral("Cancel"));
    btnChange->setEnabled(true);
    FillSpeedDials(m_presenter.FirstFreeSpeedDial());
    edtName->setFocus();
}

// Choosing a row abandons a new entry being typed. The mode is set back to Browse before
// UpdateButtons, which would take the new-entry branch otherwise, and the fields are filled after
// it.
void TfrmPhonebookEdit::RowSelected() {
    const PhonebookRow row = Row(SelectedRow());
    m_presenter.SetMode(PhonebookMode::Browse);
    UpdateButtons();
    FillSpeedDials(row.speedDial.isEmpty() ? 0 : row.speedDial.toInt());
    edtName->setText(row.name);
    edtNumber->setText(row.number);
    m_presenter.SetRememberedName(row.name);
}

// A negative index clears selection and fields. Selecting a row raises the selection signal, and
// outside a load RowSelected then fills the fields, so nothing is copied here.
void TfrmPhonebookEdit::SelectEntry(int i) {
    if (i < 0) {
        lstVwPhonebook->clearSelection();
        edtName->clear();
        edtNumber->clear();
        cmbSpeedDial->clear();
        return;
    }
    if (QTreeWidgetItem* item = lstVwPhonebook->topLevelItem(i)) {
        lstVwPhonebook->setCurrentItem(item);
        item->setSelected(true);
    }
}

// Returns -1 for an empty list and row 0 when the name is empty or not found, so a list with rows
// ends up with a selection. Among "Anna", "Bert" and "Carl", "bert" gives 1 and "Dora" gives 0.
int TfrmPhonebookEdit::FindEntry(const QString& name) const {
    const int count = lstVwPhonebook->topLevelItemCount();
    if (count == 0) {
        return -1;
    }
    for (int i = 0; i < count && !name.isEmpty(); ++i) {
        if (Row(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return 0;
}

void TfrmPhonebookEdit::Reselect() {
    if (lstVwPhonebook->topLevelItemCount() == 0) {
        // A name left from a deleted entry would otherwise be looked for once the list has rows
        // again.
        m_presenter.SetRememberedName({});
    }
    SelectEntry(FindEntry(m_presenter.RememberedName()));
}

// Moves to the next row, or from the last row to the one before. Of five rows, 1 goes to 2 and 4
// goes to 3; a single row gives -1, which clears the selection. With no row selected the first one
// is taken.
void TfrmPhonebookEdit::SelectNeighbour() {
    const int row = SelectedRow();
    const int last = lstVwPhonebook->topLevelItemCount() - 1;
    SelectEntry(row >= last ? row - 1 : row + 1);
}

// Throws when the service refuses, so it is called inside Run.
void TfrmPhonebookEdit::Announce() {
    if (m_phonebook && m_phonebook->Object()) {
        shell::Check(m_phonebook->Object()->FireDataChanged(PRP_PHONEBOOK));
    }
}

// Works in two steps: the first click clears the selection and opens the empty fields, the second
// sends what was typed.
void TfrmPhonebookEdit::btnAddClick() {
    lblStatus->clear();
    if (!m_phonebook) {
        return;
    }
    Run([this] {
        if (m_presenter.Mode() == PhonebookMode::Browse) {
            SelectEntry(-1);
            m_presenter.SetMode(PhonebookMode::NewEntry);
        } else if (edtName->text().isEmpty() || edtNumber->text().isEmpty()) {
            lblStatus->setText(QStringLiteral("Error: Missing name or number"));
        } else {
            const QString name = edtName->text();
            const int speedDial = PhonebookPresenter::SpeedDialOf(cmbSpeedDial->currentText());
            if (m_phonebook->Add(speedDial, name, edtNumber->text())) {
                // Name and mode are settled before Announce, because the reload that follows the
                // notice looks for the remembered name and so lands on the new entry.
                m_presenter.SetRememberedName(name);
                lblStatus->setText(QStringLiteral("Added phonebook entry"));
                m_presenter.SetMode(PhonebookMode::Browse);
                Announce();
            } else {
                lblStatus->setText(
                    QStringLiteral("Error: Phonebook entry must have a unique name"));
            }
        }
        UpdateButtons();
    });
}

void TfrmPhonebookEdit::btnChangeClick() {
    lblStatus->clear();
    if (!m_phonebook) {
        return;
    }
    // While a new entry is open this button reads Cancel. Reselect then goes back to the
    // remembered row and fills the fields from it.
    if (m_presenter.Mode() == PhonebookMode::NewEntry) {
        m_presenter.SetMode(PhonebookMode::Browse);
        UpdateButtons();
        Reselect();
        return;
    }
    // Taken from the list, as the name field may already hold the new name.
    const QString oldName = Row(SelectedRow()).name;
    if (edtName->text().isEmpty() || edtNumber->text().isEmpty()) {
        lblStatus->setText(QStringLiteral("Error: Missing name or number"));
        return;
    }
    const QString name = edtName->text();
    const int speedDial = PhonebookPresenter::SpeedDialOf(cmbSpeedDial->currentText());
    // Set ahead of the update so that a reload caused by Announce finds the entry under its new
    // name. Both failure branches below put the old name back.
    m_presenter.SetRememberedName(name);
    bool changed = false;
    const bool ended = Run([&] {
        // The entry is found by its old name and not by its row: the list is sorted, so row 0 may
        // well be entry 3 of the phone book.
        changed = m_phonebook->Update(
            m_phonebook->NameIndex(oldName), speedDial, name, edtNumber->text());
        if (changed) {
            lblStatus->setText(QStringLiteral("Changed phonebook entry"));
            Announce();
        }
    });
    // An error has already been shown by the prompter, so the status line is left to the other
    // case, where Update sent nothing.
    if (!ended) {
        m_presenter.SetRememberedName(oldName);
    } else if (!changed) {
        lblStatus->setText(QStringLiteral("Error: Phonebook entry must have a unique name"));
        m_presenter.SetRememberedName(oldName);
    }
}

void TfrmPhonebookEdit::btnRemoveClick() {
    lblStatus->clear();
    if (!m_phonebook) {
        return;
    }
    // Read before SelectNeighbour moves the selection; later it would name the wrong entry.
    const QString name = Row(SelectedRow()).name;
    Run([&] {
        if (m_phonebook->Count() <= 0) {
            return;
        }
        // Makes RowSelected remember the neighbour's name, so the reload after the deletion
        // selects the neighbour and not the first row.
        SelectNeighbour();
        if (m_phonebook->Remove(name)) {
            lblStatus->setText(QStringLiteral("Removed phonebook entry"));
            edtName->clear();
            edtNumber->clear();
        }
        Announce();
    });
}

void TfrmPhonebookEdit::DataChanged(ePropertyOrd propId) {
    // A notice that arrives during a load is dropped, as a second rebuild would clear the rows the
    // first one is still adding.
    if (m_loading || (propId != PRP_ALL && propId != PRP_PHONEBOOK)) {
        return;
    }
    const QString remembered = m_presenter.RememberedName();
    Run([&] {
        LoadList();
        // The name as it was before the load decides the selection, whatever the rebuild did in
        // between.
        m_presenter.SetRememberedName(remembered);
        Reselect();
    });
}

}  // namespace tools
