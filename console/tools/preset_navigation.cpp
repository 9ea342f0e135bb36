/*
 * Runs the preset panel: the user picks a preset from a list and edits its name, description and
 * mask through the presenter, which holds the unit, the current preset and the edit transaction. A
 * widget's handler calls the presenter inside Run or RunEdit, and the Fill and Show methods then
 * redraw from the presenter's state. SetUnitObject comes first, as it binds the presenter and
 * connects the listener whose notices keep Save in step with the dirty flag; EndPresetEdit undoes
 * both. While m_filling is set, a change of the list's row is the code's own and not a choice of
 * the user.
 */
#include "console/tools/preset_navigation.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/controls/preset_mask.h"
#include "console/shell/drag_objects.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/unit_item.h"
#include "console/shell/user_interface.h"
#include "console/tools/flag_guard.h"
#include "console/views/object_names.h"
#include "console/views/unit_notice.h"

namespace tools {

namespace {

// The mask's cells, wide enough for the ten of them across the panel.
constexpr int kMaskCellWidth = 16;
constexpr int kMaskCellSpacing = 2;

QLabel* ValueLabel(QWidget* parent, const shell::TUserInterface& ui) {
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shell::ColorFromBgr(ui.CaptionColor));
    label->setPalette(palette);
    return label;
}

// A preset node of the object lists: its file below the objects folder.
std::optional<QString> DroppedPresetFile(const QMimeData* data) {
    // No value stands both for data of another kind and for an object that is not a preset, so the
    // drag handlers need a single test.
    const std::optional<shell::TQVXObjectTreeNodeData> node = shell::ChannelObjectFromMime(data);
    if (!node || node->ObjectType != ID_QVXPreset) {
        return std::nullopt;
    }
    return node->FileName;
}

}  // namespace

TfrmPresetNavigation::TfrmPresetNavigation(shell::ConsoleContext& context,
                                           const shell::TUserInterface& ui,
                                           PresetNavigationHost host,
                                           std::function<void()> onExit,
                                           QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_presenter(context.prompter, std::move(host)),
      m_onExit(std::move(onExit)) {
    setObjectName(QStringLiteral("PresetNavigation"));
    setFixedWidth(kWidth);
    setAcceptDrops(true);
    // The handlers connect to widgets and actions that BuildForm creates, so the two calls cannot
    // change places.
    BuildForm(ui);
    ConnectHandlers();
}

TfrmPresetNavigation::~TfrmPresetNavigation() {
    // Both the preset's events and the listener call back into this panel, so they are cut before
    // its members are destroyed.
    m_currentEvents.reset();
    m_listener.Disconnect();
}

void TfrmPresetNavigation::BuildForm(const shell::TUserInterface& ui) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(ui.Spacing / 2 + 1);
    const auto caption = [this, &layout](const QString& text) {
        layout->addWidget(new QLabel(text, this));
    };
    caption(QStringLiteral("Current Site"));
    lblSite = ValueLabel(this, ui);
    layout->addWidget(lblSite);
    caption(QStringLiteral("Current Unit"));
    lblUnit = ValueLabel(this, ui);
    layout->addWidget(lblUnit);
    caption(QStringLiteral("Preset"));
    lblCurrentPreset = ValueLabel(this, ui);
    layout->addWidget(lblCurrentPreset);

    caption(QStringLiteral("Preset Selection:"));
    lvwPresetSelect = new QListWidget(this);
    lvwPresetSelect->setObjectName(QStringLiteral("lvwPresetSelect"));
    lvwPresetSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwPresetSelect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = lvwPresetSelect->palette();
    palette.setColor(QPalette::Highlight, shell::ColorFromBgr(ui.SelectionColor));
    palette.setColor(QPalette::HighlightedText, shell::ColorFromBgr(ui.SelectionFontColor));
    // Keeps the chosen preset visible in a lighter shade while another window is active. It must
    // follow the two calls above, which set their color for all groups, the inactive one included.
    palette.setColor(QPalette::Inactive,
                     QPalette::Highlight,
                     shell::ColorFromBgr(ui.SelectionColor).lighter(130));
    lvwPresetSelect->setPalette(palette);
    layout->addWidget(lvwPresetSelect, 1);

    caption(QStringLiteral("Preset Name"));
    edtPreset = new QLineEdit(this);
    edtPreset->setMaxLength(kPresetNameLength);
    edtPreset->installEventFilter(new views::ObjectNameKeyFilter(edtPreset));
    layout->addWidget(edtPreset);
    caption(QStringLiteral("Description"));
    mmoDescription = new QPlainTextEdit(this);
    mmoDescription->setMaximumHeight(48);
    // A QPlainTextEdit has neither a length limit nor a signal for finished editing; eventFilter
    // supplies both.
    mmoDescription->installEventFilter(this);
    layout->addWidget(mmoDescription);

    caption(QStringLiteral("Preset Mask"));
    PresetMask = new controls::TQVXPresetMask(this);
    PresetMask->SetObjectWidth(kMaskCellWidth);
    PresetMask->SetSpacing(kMaskCellSpacing);
    PresetMask->SetMaskCount(kPresetMaskPositions);
    // Each position's number under its cell: 1, 3, ... 19.
    QFont small = PresetMask->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    PresetMask->setFont(small);
    QStringList numbers;
    for (int position = 1; position <= kPresetMaskPositions; ++position) {
        numbers << QString::number(2 * position - 1);
    }
    PresetMask->SetCaptions(numbers);
    layout->addWidget(PresetMask);
    layout->addWidget(new QLabel(QStringLiteral("Control / Status B"), this));

    btnMacroSelection = new QPushButton(QStringLiteral("Macro Selection"), this);
    // Read once, here: an entry point that is set after the panel was built leaves the button
    // disabled.
    btnMacroSelection->setEnabled(static_cast<bool>(m_context.entryPoints.SetPresetMacros));
    layout->addWidget(btnMacroSelection);
    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setToolTip(QStringLiteral("Save Preset"));
    btnSave->setEnabled(false);
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    btnExit->setToolTip(QStringLiteral("Exit Preset Mode"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);

    m_menu = new QMenu(this);
    const auto action = [this](const QString& text, const QKeySequence& keys) {
        auto* made = new QAction(text, this);
        made->setShortcut(keys);
        // Limits the keys to the time when the focus is inside the panel, so Ctrl+C elsewhere in
        // the console is not taken. The action is added to the panel as well as to the menu,
        // because the shortcut belongs to the widget that holds the action.
        made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(made);
        m_menu->addAction(made);
        return made;
    };
    actClearPreset =
        action(QStringLiteral("Clear Preset"), QKeySequence(QStringLiteral("Ctrl+Alt+X")));
    actCopyPreset = action(QStringLiteral("Copy Preset"), QKeySequence(QStringLiteral("Ctrl+C")));
    actPastePreset = action(QStringLiteral("Paste Preset"), QKeySequence(QStringLiteral("Ctrl+V")));
    m_menu->addSeparator();
    actExportPreset = action(QStringLiteral("Export Preset as Object"), QKeySequence());
    actExportPreset->setVisible(static_cast<bool>(m_context.entryPoints.ShowExportChannel));
}

void TfrmPresetNavigation::ConnectHandlers() {
    connect(lvwPresetSelect, &QListWidget::currentRowChanged, this, [this](int row) {
        // Rows count from 0 and presets from 1, so row 4 selects preset 5. A row of -1 means that
        // the list has no current row.
        if (!m_filling && row >= 0) {
            SelectPreset(row + 1);
        }
    });
    connect(edtPreset, &QLineEdit::editingFinished, this, [this] { NameLeft(); });
    PresetMask->OnPresetMaskChange = [this](controls::TBitMask&, int pin, int state) {
        Run([&] { m_presenter.SetMaskPosition(pin, state); });
        // Runs after a failed write too, so Save shows the flag as the presenter reports it and
        // not as the click would suggest.
        FollowPresetDirty();
    };
    connect(btnMacroSelection, &QPushButton::clicked, this, [this] {
        if (m_presenter.Unit() && m_presenter.Current() > 0 &&
            m_context.entryPoints.SetPresetMacros) {
            m_context.entryPoints.SetPresetMacros(*m_presenter.Unit(), m_presenter.Current());
        }
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(btnExit, &QPushButton::clicked, this, [this] {
        if (m_onExit) {
            m_onExit();
        }
    });
    connect(actClearPreset, &QAction::triggered, this, [this] { ClearPreset(); });
    connect(actCopyPreset, &QAction::triggered, this, [this] {
        RunEdit([this] { m_presenter.CopyPreset(); });
    });
    connect(actPastePreset, &QAction::triggered, this, [this] { PastePreset(); });
    connect(actExportPreset, &QAction::triggered, this, [this] { ExportPreset(); });
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Stays false when the query fails, which leaves the menu entry disabled.
        bool can = false;
        Run([&] { can = m_presenter.CanPaste(); });
        actPastePreset->setEnabled(can);
    });
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propertyOrd) {
                ListenerDataChanged(notice, propertyOrd);
            });
}

// Gives false when the body failed. The error goes to the prompter, so callers just decide what to
// redraw or undo.
bool TfrmPresetNavigation::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

// For actions that change the preset inside its transaction: a failure may have ended that
// transaction, so the panel is brought back in line with the presenter. Plain Run suits reads and
// single field writes.
void TfrmPresetNavigation::RunEdit(const std::function<void()>& body) {
    if (!Run(body)) {
        AfterFailedEdit();
    }
}

void TfrmPresetNavigation::AfterFailedEdit() {
    // Stays false when the query itself fails, which then counts as a lost transaction. A failure
    // in the redraw comes after the assignment, leaves it true and so does not close preset mode.
    bool editing = false;
    Run([this, &editing] {
        editing = m_presenter.Editing();
        if (editing) {
            FillPresetList();
            ShowPreset();
        }
    });
    FollowPresetDirty();
    // Preset mode without a preset in its transaction would send the views' edits to the unit
    // uncaptured: the console leaves it, once the failure's box is gone.
    if (!editing && m_presenter.Unit() && m_onExit) {
        // Queued, so the exit runs from the event loop after the handlers now on the stack have
        // returned. With this panel as the context object, the call is dropped if the panel is
        // destroyed first.
        QMetaObject::invokeMethod(this, m_onExit, Qt::QueuedConnection);
    }
}

void TfrmPresetNavigation::SetUnit(shell::TQVXSiteItem* site) {
    shell::TQVXUnitItem* unitItem = site ? site->SelectedUnit() : nullptr;
    // A missing site or a site without a selected unit becomes a null unit, which SetUnitObject
    // takes as "unbind and show an empty list".
    SetUnitObject(unitItem ? com::ComPtr<IQVXUnitObj>(unitItem->Unit()) : nullptr,
                  site ? site->SiteName() : QString());
}

void TfrmPresetNavigation::SetUnitObject(com::ComPtr<IQVXUnitObj> unit, const QString& siteName) {
    Run([&] {
        // The old connections are cut before Bind, so no notice about the former unit is handled
        // while the presenter already holds the new one.
        m_currentEvents.reset();
        m_listener.Disconnect();
        m_presenter.Bind(unit);
        lblSite->setText(siteName);
        lblUnit->setText(shell::UnitCaption(unit.Get()));
        if (unit) {
            m_listener.ConnectTo(*unit);
            const views::UnitAddress address = views::AddressOf(*unit);
            m_listener.AddDataFilterS(address.typeId,
                                      address.deviceId,
                                      grp_S,
                                      255,
                                      255,
                                      PRP_QVXPRESET,
                                      QStringLiteral("PNav: PRESET"));
            // The service tells no one when an edit marks the preset dirty; every view
            // announces its writes, after which Save follows the preset's flag.
            m_listener.AddDataFilterS(address.typeId,
                                      address.deviceId,
                                      grp_ALL,
                                      255,
                                      255,
                                      PRP_ALL,
                                      QStringLiteral("PNav: EDIT"));
        }
        FillPresetList();
    });
    // Stands outside the guarded body because SelectPreset guards its own steps; it also needs the
    // filled list in order to highlight a row.
    SelectPreset(1);
}

void TfrmPresetNavigation::FillPresetList() {
    // Clearing and refilling move the current row, and each move would otherwise start a
    // SelectPreset.
    FlagGuard filling(m_filling);
    // Fetched before the list is cleared, so a failing call leaves the old rows in place.
    const QStringList captions = m_presenter.Unit() ? m_presenter.Captions() : QStringList();
    lvwPresetSelect->clear();
    lvwPresetSelect->addItems(captions);
    SelectListEntry(m_presenter.Current());
}

void TfrmPresetNavigation::SelectListEntry(int number) {
    FlagGuard filling(m_filling);
    // A number of 0, for no preset, gives row -1: the list then has no current item and nothing is
    // scrolled.
    lvwPresetSelect->setCurrentRow(number - 1);
    if (QListWidgetItem* item = lvwPresetSelect->currentItem()) {
        lvwPresetSelect->scrollToItem(item);
    }
}

// Moves to another preset and then makes the panel follow whatever the presenter holds, whether
// the move succeeded, was refused or failed.
void TfrmPresetNavigation::SelectPreset(int number) {
    const int before = m_presenter.Current();
    bool selected = false;
    const bool ran = Run([&] {
        // Read before the move, since afterwards the flag is that of the newly chosen preset. If
        // an edited preset was left, its caption may be out of date, so the list is rebuilt.
        const bool wasDirty = m_presenter.Dirty();
        selected = m_presenter.SelectPreset(number);
        if (wasDirty && selected) {
            FillPresetList();
        }
    });
    if (!ran) {
        AfterFailedEdit();
    }
    if (!selected || !ran) {
        // The user's click has already moved the highlight, so it is put back: with preset 3
        // current and a refused click on 7, the highlight returns from row 6 to row 2.
        SelectListEntry(m_presenter.Current());
        return;
    }
    // The event connection belongs to one preset object, so choosing the current preset again
    // keeps it.
    if (m_presenter.Current() != before) {
        ConnectCurrent();
    }
    SelectListEntry(m_presenter.Current());
    Run([this] { ShowPreset(); });
    btnSave->setEnabled(false);
}

void TfrmPresetNavigation::ConnectCurrent() {
    // Dropped first, so a failed connection leaves none at all instead of one to the former
    // preset.
    m_currentEvents.reset();
    if (IQVXPreset* preset = m_presenter.Preset()) {
        Run([&] { m_currentEvents = std::make_unique<shell::BaseObjEvents>(*preset, *this); });
    }
}

void TfrmPresetNavigation::ShowPreset() {
    ShowPresetMask();
    ShowLabels();
    QSignalBlocker block(mmoDescription);
    mmoDescription->setPlainText(m_presenter.Description());
}

void TfrmPresetNavigation::ShowPresetMask() {
    const auto states = m_presenter.MaskStates();
    for (int position = 1; position <= kPresetMaskPositions; ++position) {
        // Positions count from 1 and the array from 0: position 1, captioned 1, takes states[0],
        // and position 10, captioned 19, takes states[9].
        PresetMask->SetMaskState(position, states[static_cast<std::size_t>(position - 1)]);
    }
}

void TfrmPresetNavigation::ShowLabels() {
    const int current = m_presenter.Current();
    lblCurrentPreset->setText(current > 0 ? QString::number(current) : QString());
    // Replaces text typed but not yet handed over. Setting it by code does not raise
    // editingFinished, so this does not lead back into NameLeft.
    edtPreset->setText(m_presenter.Name());
}

// Gives false when the presenter refuses or fails. The unit then stays bound and the listener
// connected, so editing can go on; a caller must not treat preset mode as left until this gives
// true.
bool TfrmPresetNavigation::EndPresetEdit() {
    bool ended = false;
    Run([&] { ended = m_presenter.EndPresetEdit(); });
    if (ended) {
        m_currentEvents.reset();
        m_listener.Disconnect();
        m_presenter.Bind(nullptr);
        btnSave->setEnabled(false);
    }
    return ended;
}

void TfrmPresetNavigation::LoadPresetFile(const QString& path) {
    RunEdit([&] {
        // A false result leaves the fields untouched; an exception goes on to AfterFailedEdit,
        // which redraws them if the transaction is still there.
        if (m_presenter.LoadPresetFile(path)) {
            ShowPreset();
        }
    });
}

void TfrmPresetNavigation::SaveClicked() {
    RunEdit([this] {
        if (m_presenter.Save()) {
            FillPresetList();
        }
        // Inside the body on purpose: a failing Save skips it, and AfterFailedEdit then sets the
        // button from the dirty flag, so unsaved edits can be saved again.
        btnSave->setEnabled(false);
    });
}

void TfrmPresetNavigation::ClearPreset() {
    RunEdit([this] {
        if (m_presenter.ClearPreset()) {
            FillPresetList();
            ShowPreset();
            btnSave->setEnabled(false);
        }
    });
}

void TfrmPresetNavigation::PastePreset() {
    RunEdit([this] {
        m_presenter.PastePreset();
        ShowPreset();
    });
}

void TfrmPresetNavigation::ExportPreset() {
    // Stays false when the query fails, so the preset is dereferenced below only after the
    // presenter has agreed to the export.
    bool can = false;
    Run([&] { can = m_presenter.CanExport(); });
    if (can && m_context.entryPoints.ShowExportChannel) {
        m_context.entryPoints.ShowExportChannel(*m_presenter.Preset(), 0);
    }
}

void TfrmPresetNavigation::NameLeft() {
    Run([this] {
        m_presenter.SetName(edtPreset->text());
        // Shows the name as the presenter now holds it, which need not be the text as typed.
        ShowLabels();
    });
}

void TfrmPresetNavigation::DescriptionLeft() {
    Run([this] { m_presenter.SetDescription(mmoDescription->toPlainText()); });
}

bool TfrmPresetNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mmoDescription) {
        if (event->type() == QEvent::FocusOut) {
            // The event is not consumed, so the box still handles its own loss of focus.
            DescriptionLeft();
        } else if (event->type() == QEvent::KeyPress &&
                   mmoDescription->toPlainText().size() >= kPresetDescriptionLength &&
                   !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
                   static_cast<QKeyEvent*>(event)->text().at(0).isPrint()) {
            // Swallows a printable key once the text has reached its full length. Arrow keys carry
            // no text and Backspace carries a control character, so both still pass and the text
            // can be shortened.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmPresetNavigation::contextMenuEvent(QContextMenuEvent* event) {
    m_menu->popup(event->globalPos());
}

void TfrmPresetNavigation::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedPresetFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmPresetNavigation::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedPresetFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmPresetNavigation::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = DroppedPresetFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The path goes from UTF-16 to UTF-16, so file names with characters outside the system's code
    // page come through unchanged.
    const std::filesystem::path path = m_context.directories.ObjectsDir() / file->toStdU16String();
    LoadPresetFile(QString::fromStdU16String(path.u16string()));
}

void TfrmPresetNavigation::DataChanged(ePropertyOrd propertyOrd) {
    // Of the preset's own properties, the name is the one shown twice, in its box and in the list
    // caption, so both are redrawn.
    if (propertyOrd != PRP_NAME) {
        return;
    }
    Run([this] {
        ShowLabels();
        FillPresetList();
    });
}

void TfrmPresetNavigation::DirtyChanged(bool /*dirty*/) {
    FollowPresetDirty();
}

void TfrmPresetNavigation::FollowPresetDirty() {
    // An unreadable flag counts as clean and turns Save off.
    bool dirty = false;
    Run([&] { dirty = m_presenter.Dirty(); });
    btnSave->setEnabled(dirty);
}

void TfrmPresetNavigation::ListenerDataChanged(const shell::ListenerNotice& notice,
                                               ePropertyOrd propertyOrd) {
    if (!m_presenter.Preset()) {
        return;
    }
    // Comes before the group test, because the edit filter brings notices of all groups and each
    // of them may mean that the preset became dirty.
    FollowPresetDirty();
    // A whole preset changed (ordinal 61 alone is ignored; the edit filter brings the rest).
    if (notice.group != grp_S || propertyOrd != PRP_ALL) {
        return;
    }
    // Keeps notices that arrive during the redraw from starting another one. Run takes in the
    // body's errors, so the handler is resumed after a failed redraw too.
    m_listener.SuspendDataHandler(true);
    Run([this] {
        // Redraws the mask and the list but not the name and description boxes, so text being
        // typed there is kept.
        ShowPresetMask();
        FillPresetList();
    });
    m_listener.SuspendDataHandler(false);
}

}  // namespace tools
