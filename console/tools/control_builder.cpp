/*
 * Builds and runs the form that gives commands to the pins of a unit's control and status
 * connector. The presenter holds the current port, pin, state and preset and reads and writes the
 * commands; the form shows that in the pin buttons, the pin list, the state buttons and the
 * command editor, and reads it back after a change. UnitChanged has to bind the unit's GPIO object
 * first, and until then the refresh methods do nothing. A second pane lists the object files that
 * fit the unit, to be imported, renamed or deleted.
 */
#include "console/tools/control_builder.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/drag_objects.h"
#include "console/shell/form_bases.h"
#include "console/shell/object_file_delete.h"
#include "console/shell/object_file_tree.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/tree_images.h"
#include "console/shell/user_interface.h"
#include "console/tools/cantorel_ids.h"
#include "console/views/object_export_table.h"
#include "console/views/object_names.h"
#include "console/views/unit_notice.h"

namespace tools {

namespace {

// The editor's fields for the first and second value. The 5 is the same number as kArgFirstValue
// in cantorel_ids.h, so the two have to stay equal.
constexpr LONG kArg0 = 5;
constexpr LONG kArg1 = 6;
constexpr int kCmdSetControlBuilder = 27;
const QColor kControlColor(0, 0, 255);
const QColor kStatusColor(0, 128, 0);
const QColor kNotProgrammableColor(128, 128, 128);

// Where each pin's button sits on the connector's picture (the resource library's 25-pin
// face, drawn to the same table): 13 pins on the upper row, 12 on the lower.
constexpr int kConnectorPicture = 233;
// Pixels inside the connector widget. The last pin of the upper row starts at 30 + 12 * 36 = 462,
// and its 24 pixel label ends at 486, inside the width of 520.
constexpr int kConnectorWidth = 520;
constexpr int kConnectorHeight = 150;
constexpr int kPinPitch = 36;
constexpr int kUpperRowY = 40;
constexpr int kLowerRowY = 88;

// Pins count from 1. The lower row is shifted by half a pitch so that its pins sit between the
// upper ones: pin 1 is at x 30, pin 2 at 66, and pin 14 between them at 48.
QPoint PinPosition(int pin) {
    if (pin <= 13) {
        return {30 + (pin - 1) * kPinPitch, kUpperRowY};
    }
    return {30 + kPinPitch / 2 + (pin - 14) * kPinPitch, kLowerRowY};
}

// Works on a copy of the widget's palette and changes only the role a label draws its text with,
// so the other colours stay as they are.
void SetTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

// Typing into the rename edit: at most 30 characters, the refused ones ignored.
class RenameDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class picks the editor by the type of the data, hence the cast before the limits
    // are set. They shape the typing only; RenameEdited checks the finished name again.
    QWidget* createEditor(QWidget* parent,
                          const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(TfrmControlBuilder::kObjectNameLength);
            line->installEventFilter(new views::ObjectNameKeyFilter(line));
        }
        return editor;
    }
};

}  // namespace

// The connector's picture; a dropped object file's node imports that file.
class TfrmControlBuilder::Connector final : public QWidget {
  public:
    Connector(TfrmControlBuilder& view, QPixmap picture, QWidget* parent)
        : QWidget(parent), m_view(view), m_picture(std::move(picture)) {
        setFixedSize(kConnectorWidth, kConnectorHeight);
        setAcceptDrops(true);
    }

  protected:
    // Over the whole connector, which grows with a larger font as the pins placed over it do.
    void paintEvent(QPaintEvent*) override {
        if (!m_picture.isNull()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), m_picture);
        }
    }

    void dragEnterEvent(QDragEnterEvent* event) override { Accept(*event); }

    void dragMoveEvent(QDragMoveEvent* event) override { Accept(*event); }

    void dropEvent(QDropEvent* event) override {
        // The drop repeats the test of the drag, since the file may have gone while the drag was
        // under way.
        const std::optional<QString> name = Accept(*event);
        if (name) {
            m_view.ImportObject(*name);
        }
    }

  private:
    // The dragged name when it is one of the view's object files.
    std::optional<QString> Accept(QDropEvent& event) {
        // The drag carries a bare name. ObjectFile adds the folder and the current unit's
        // extension, so a name without such a file is refused.
        const std::optional<QString> name = shell::ImportObjectFromMime(event.mimeData());
        if (!name || !QFileInfo::exists(m_view.ObjectFile(*name))) {
            event.ignore();
            return std::nullopt;
        }
        event.acceptProposedAction();
        return name;
    }

    TfrmControlBuilder& m_view;
    QPixmap m_picture;
};

TfrmControlBuilder::TfrmControlBuilder(shell::ConsoleContext& context,
                                       const shell::TUserInterface& ui,
                                       PresetMacroNameLookup lookup,
                                       QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_lookup(std::move(lookup)) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Control Builder form"));
    }
    // ConnectHandlers needs the widgets and actions made here. With this order the values set
    // while building, such as the port entries and the first checked button, also reach no
    // handler.
    BuildForm(ui);
    ConnectHandlers();
}

TfrmControlBuilder::~TfrmControlBuilder() = default;

void TfrmControlBuilder::BuildForm(const shell::TUserInterface& ui) {
    shell::SetFormColor(*this, ui.FormColor);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildConnector());
    left->addWidget(BuildPinPanel());
    left->addWidget(BuildEditorPanel(), 1);
    layout->addLayout(left, 1);
    layout->addWidget(BuildObjectPages());
}

QWidget* TfrmControlBuilder::BuildConnector() {
    auto* box = new QGroupBox(QStringLiteral("Control / Status"), this);
    auto* boxLayout = new QVBoxLayout(box);
    // Without the resource library the picture is a null pixmap: paintEvent then draws nothing,
    // and the pins are placed and work as usual.
    ImgGPIO = new Connector(
        *this, m_context.dllRes ? m_context.dllRes->LoadBitmap(kConnectorPicture) : QPixmap(), box);
    ImgGPIO->setObjectName(QStringLiteral("ImgGPIO"));
    m_pins = new QButtonGroup(this);
    m_pins->setExclusive(true);
    // The group's ids are the pin numbers, so idClicked hands ChoosePin a pin directly. The arrays
    // count from 0, which is why they are indexed with pin - 1.
    for (int pin = 1; pin <= kControlPinCount; ++pin) {
        auto* button = new QRadioButton(ImgGPIO);
        auto* label = new QLabel(QString::number(pin), ImgGPIO);
        const QPoint at = PinPosition(pin);
        button->setGeometry(at.x(), at.y(), 18, 18);
        // A label goes above its button in the upper row and below it in the lower row: pin 1 gets
        // its label at y 40 - 18 = 22, pin 14 at 88 + 18 = 106.
        label->setGeometry(at.x(), pin <= 13 ? at.y() - 18 : at.y() + 18, 24, 16);
        m_pins->addButton(button, pin);
        m_pinButtons[static_cast<std::size_t>(pin - 1)] = button;
        m_pinLabels[static_cast<std::size_t>(pin - 1)] = label;
    }
    boxLayout->addWidget(ImgGPIO, 0, Qt::AlignHCenter);
    actExportObject = new QAction(QStringLiteral("Export as Object"), this);
    // The action shows only when the program supplied an export function; ExportObject tests for
    // it again before the call.
    actExportObject->setVisible(static_cast<bool>(m_context.entryPoints.ShowExportChannel));
    actClearAllPins = new QAction(QStringLiteral("Clear All"), this);
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
    box->addAction(actExportObject);
    box->addAction(actClearAllPins);
    return box;
}

QWidget* TfrmControlBuilder::BuildPinPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Control / Status Pin Select"), panel), 0, 0);
    cmbPinSelect = new QComboBox(panel);
    grid->addWidget(cmbPinSelect, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Port"), panel), 0, 1);
    cmbPort = new QComboBox(panel);
    cmbPort->addItems({QStringLiteral("A"), QStringLiteral("B")});
    grid->addWidget(cmbPort, 1, 1);
    txtPort = new QLabel(QStringLiteral("A"), panel);
    grid->addWidget(txtPort, 1, 2);
    txtPinType = new QLabel(QStringLiteral("Control Pin"), panel);
    grid->addWidget(txtPinType, 0, 3);
    chkIncludePreset = new QCheckBox(QStringLiteral("Include in Preset:"), panel);
    chkIncludePreset->setLayoutDirection(Qt::RightToLeft);
    // Stays hidden until ShowPinCommand finds that a preset is being edited.
    chkIncludePreset->setVisible(false);
    grid->addWidget(chkIncludePreset, 1, 3);
    txtPinState = new QLabel(QStringLiteral("Control Pin State"), panel);
    grid->addWidget(txtPinState, 2, 0);
    // A QButtonGroup is exclusive by default, so of the two checkable state buttons one is down at
    // a time.
    auto* states = new QButtonGroup(this);
    cmdActiveCommand = new QPushButton(QStringLiteral("Active (Low) Command"), panel);
    cmdActiveCommand->setToolTip(QStringLiteral("Select Active (Low) Command"));
    cmdInactiveCommand = new QPushButton(QStringLiteral("Inactive (High) Command"), panel);
    cmdInactiveCommand->setToolTip(QStringLiteral("Select Inactive (High) Command"));
    for (QPushButton* button : {cmdActiveCommand, cmdInactiveCommand}) {
        button->setCheckable(true);
        states->addButton(button);
    }
    cmdActiveCommand->setChecked(true);
    grid->addWidget(cmdActiveCommand, 3, 0);
    grid->addWidget(cmdInactiveCommand, 4, 0);
    txtActiveCommand = new QLabel(kNoCommand, panel);
    txtInactiveCommand = new QLabel(kNoCommand, panel);
    for (QLabel* text : {txtActiveCommand, txtInactiveCommand}) {
        text->setFrameShape(QFrame::StyledPanel);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    grid->addWidget(txtActiveCommand, 3, 1, 1, 3);
    grid->addWidget(txtInactiveCommand, 4, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    return panel;
}

QWidget* TfrmControlBuilder::BuildEditorPanel() {
    pnlCommand = new QGroupBox(QStringLiteral("Command Editor"), this);
    auto* grid = new QGridLayout(pnlCommand);
    // The editor receives this form's Run as a callback, so the work it passes there is guarded
    // with the same prompter as the form's own.
    GPIOCmdEditor = new cmdedit::TvnSingleCommandEditor(
        m_policy,
        m_context.prompter,
        m_context.timers,
        [this](const std::function<void()>& body) { Run(body); },
        pnlCommand);
    GPIOCmdEditor->SetUnitTypeName(false);
    cmdedit::FieldSettings settings;
    settings.widthLabels = 0;
    settings.widthUnitType = 40;
    settings.widthDeviceId = 40;
    settings.widthCommand = 110;
    settings.widthChannel = 40;
    settings.widthGroup = 40;
    settings.widthArgument = 65;
    settings.controlSpacing = 1;
    GPIOCmdEditor->SetSettings(settings);
    GPIOCmdEditor->setToolTipDuration(-1);
    GPIOCmdEditor->setMinimumHeight(48);
    grid->addWidget(GPIOCmdEditor, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Command Description"), pnlCommand), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Argument Description"), pnlCommand), 1, 1);
    txtCommandDescription = new QPlainTextEdit(pnlCommand);
    txtArgDescription = new QPlainTextEdit(pnlCommand);
    for (QPlainTextEdit* memo : {txtCommandDescription, txtArgDescription}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(70);
    }
    grid->addWidget(txtCommandDescription, 2, 0);
    grid->addWidget(txtArgDescription, 2, 1);
    // Apply and Clear exist once as actions, used by the context menu; the two push buttons only
    // trigger them, so both ways lead to the same handler.
    actApplyCmd = new QAction(QStringLiteral("Apply"), this);
    actClearCmd = new QAction(QStringLiteral("Clear"), this);
    pnlCommand->setContextMenuPolicy(Qt::ActionsContextMenu);
    pnlCommand->addAction(actApplyCmd);
    pnlCommand->addAction(actClearCmd);
    auto* buttons = new QHBoxLayout;
    cmdApply = new QPushButton(QStringLiteral("Apply"), pnlCommand);
    cmdClear = new QPushButton(QStringLiteral("Clear"), pnlCommand);
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdClear);
    grid->addLayout(buttons, 3, 0, 1, 2);
    return pnlCommand;
}

QWidget* TfrmControlBuilder::BuildObjectPages() {
    pcGPIOFiles = new QTabWidget(this);
    pcGPIOFiles->setFixedWidth(200);
    tvwObjects = new shell::ObjectFileTree(pcGPIOFiles);
    tvwObjects->setObjectName(QStringLiteral("tvwObjects"));
    tvwObjects->setHeaderHidden(true);
    tvwObjects->setDragEnabled(true);
    tvwObjects->setDragDropMode(QAbstractItemView::DragOnly);
    // Clicks and keys do not open the rename edit. It is opened by the Rename action, which first
    // stores the old name in m_editedName; RenameEdited ignores an edit without that name.
    tvwObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwObjects->setItemDelegate(new RenameDelegate(tvwObjects));
    pcGPIOFiles->addTab(tvwObjects, QStringLiteral("Objects"));
    actImportObject = new QAction(QStringLiteral("Import as Object"), this);
    actRenameObject = new QAction(QStringLiteral("Rename Object"), this);
    actDeleteObject = new QAction(QStringLiteral("Delete Object"), this);
    tvwObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    return pcGPIOFiles;
}

void TfrmControlBuilder::ConnectHandlers() {
    // idClicked, activated and clicked answer to the user and not to setChecked or
    // setCurrentIndex. The refresh methods can therefore set these controls without starting the
    // handlers again.
    connect(m_pins, &QButtonGroup::idClicked, this, [this](int pin) { ChoosePin(pin); });
    connect(cmbPinSelect, &QComboBox::activated, this, [this](int index) {
        // The list holds programmable pins only, so the pin is read from the entry's text. With
        // pins 1 and 3 in the list, index 1 means pin 3.
        const int pin = cmbPinSelect->itemText(index).toInt();
        Run([&] {
            SelectPin(pin);
            ShowPinCommand();
            CheckPin(m_presenter.ContextPin());
        });
    });
    connect(cmbPort, &QComboBox::activated, this, [this] { PortChanged(); });
    connect(cmdActiveCommand, &QPushButton::clicked, this, [this] { StateClicked(true); });
    connect(cmdInactiveCommand, &QPushButton::clicked, this, [this] { StateClicked(false); });
    connect(chkIncludePreset, &QCheckBox::clicked, this, [this] { IncludeClicked(); });
    connect(actApplyCmd, &QAction::triggered, this, [this] { ApplyPinCommand(); });
    connect(actClearCmd, &QAction::triggered, this, [this] { ClearPinCommand(); });
    connect(cmdApply, &QPushButton::clicked, actApplyCmd, &QAction::trigger);
    connect(cmdClear, &QPushButton::clicked, actClearCmd, &QAction::trigger);
    connect(actClearAllPins, &QAction::triggered, this, [this] { ClearAllPins(); });
    connect(actExportObject, &QAction::triggered, this, [this] { ExportObject(); });
    connect(actImportObject, &QAction::triggered, this, [this] {
        // Only the heading has no parent. The same test keeps it out of import, rename, delete and
        // the context menu.
        if (QTreeWidgetItem* item = tvwObjects->currentItem(); item && item->parent()) {
            ImportObject(item->text(0));
        }
    });
    connect(actRenameObject, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = tvwObjects->currentItem(); item && item->parent()) {
            m_editedName = item->text(0);
            tvwObjects->editItem(item, 0);
        }
    });
    connect(actDeleteObject, &QAction::triggered, this, [this] { DeleteObject(); });
    // itemChanged reports any change of an item, not just a finished edit, so changes made while
    // the tree is being filled are left out.
    connect(tvwObjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_loadingTree) {
            RenameEdited(item);
        }
    });
    connect(tvwObjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu's actions work on the current item, so the item under the pointer is made
        // current first. A click on empty space keeps the current one, and the menu is for that.
        if (QTreeWidgetItem* item = tvwObjects->itemAt(at)) {
            tvwObjects->setCurrentItem(item);
        }
        QTreeWidgetItem* current = tvwObjects->currentItem();
        if (!current || !current->parent()) {
            return;
        }
        QMenu menu(this);
        menu.addAction(actImportObject);
        menu.addSeparator();
        menu.addAction(actRenameObject);
        menu.addAction(actDeleteObject);
        menu.exec(tvwObjects->viewport()->mapToGlobal(at));
    });
    connect(pcGPIOFiles, &QTabWidget::currentChanged, this, [this] { LoadObjectTree(); });
    GPIOCmdEditor->OnCeSetArgCmdEditor = [this](LONG argType, const QString&, LONG) {
        EditorArgumentSet(argType);
    };
    GPIOCmdEditor->OnCeEndPopulateCmdEditor = [this](LONG argType, const QString&, LONG) {
        EditorPopulated(argType);
    };
    GPIOCmdEditor->OnCommandDescription = [this](const QString& text) {
        txtCommandDescription->setPlainText(text);
    };
    GPIOCmdEditor->OnArgumentDescription = [this](const QString& text) {
        txtArgDescription->setPlainText(text);
    };
    // A command changed on the unit refreshes the two command texts only. The command editor is
    // left alone, so a command the operator is still putting together is not overwritten.
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                if (propId == PRP_CMD) {
                    Run([this] { ShowPinCommands(); });
                }
            });
}

// Steps that depend on one another belong in one body: when one of them throws, the rest of that
// body is skipped.
bool TfrmControlBuilder::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

// Gives null for a number off the connector, so callers can pass 0 or a pin reported by the unit
// and test the result.
QRadioButton* TfrmControlBuilder::PinButton(int pin) const {
    return pin >= 1 && pin <= kControlPinCount ? m_pinButtons[static_cast<std::size_t>(pin - 1)]
                                               : nullptr;
}

QLabel* TfrmControlBuilder::PinLabel(int pin) const {
    return pin >= 1 && pin <= kControlPinCount ? m_pinLabels[static_cast<std::size_t>(pin - 1)]
                                               : nullptr;
}

void TfrmControlBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmControlBuilder::UnitChanged() {
    LockRedraw(true);
    Run([this] {
        RegisterFilters();
        // The extension depends on the unit's type, and LoadObjectTree filters the files by it, so
        // it is worked out before the tree is filled.
        m_extension = ObjectExtension();
        LoadObjectTree();
        SetupCommandEditor();
        com::ComPtr<IQVXGPIO> gpio;
        shell::Check(Unit()->get_QVXGPIO(gpio.ReleaseAndGetAddressOf()));
        // Everything below reads the GPIO object through the presenter, so it is bound before the
        // port is chosen and the pins are loaded.
        m_presenter.Bind(gpio);
        m_presenter.SelectPort(1);
        txtPort->setText(QStringLiteral("A"));
        LoadPins();
        ShowPinCommand();
        ShowPinCommands();
    });
    // Stands after Run and not in its body, where a step that throws would skip it and leave the
    // form locked.
    LockRedraw(false);
}

void TfrmControlBuilder::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    Run([this] { RegisterFilters(); });
}

void TfrmControlBuilder::SetMode(shell::TModeType mode) {
    shell::TfrmQVXView::SetMode(mode);
    const bool config = mode == shell::mtConfig;
    // The pages are shown before the tree is loaded, because LoadObjectTree returns at once while
    // they are hidden.
    pcGPIOFiles->setVisible(config);
    actExportObject->setEnabled(config);
    if (config) {
        LoadObjectTree();
    }
}

void TfrmControlBuilder::SetContext(IDispatch* context) {
    shell::TfrmQVXView::SetContext(context);
    // The preset is set before the refresh, since ShowPinCommand asks the presenter whether a
    // preset is being edited to decide on the check box and the panel.
    m_presenter.SetPreset(com::QueryAs<IQVXPreset>(context));
    if (m_presenter.Gpio()) {
        Run([this] {
            ShowPinCommands();
            ShowPinCommand();
        });
    }
    if (!context) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmControlBuilder::RegisterFilters() {
    // Clearing first keeps repeated calls from piling up filters, as this runs on each unit change
    // and each activation. It also drops the former unit's filter when there is no unit now.
    QVXListener.Clear();
    if (!Unit() || !QVXListener.Connected()) {
        return;
    }
    const views::UnitAddress address = views::AddressOf(*Unit());
    QVXListener.AddDataFilterS(
        address.typeId, address.deviceId, grp_ALL, 255, 255, PRP_CMD, QStringLiteral("Bldr: CMD"));
}

void TfrmControlBuilder::SetupCommandEditor() {
    if (!cmdedit::AttachOwnDictionary(*GPIOCmdEditor, m_dictionary)) {
        return;
    }
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    GPIOCmdEditor->SetCurrentProductLine(kProdLineDovrance);
    GPIOCmdEditor->SetUseLocal(true);
    GPIOCmdEditor->SetLocalUnitType(shell::UnitTypeToEditorDevice(static_cast<int>(typeId)));
    // Read back from the editor, so the local unit type has to be set before this line.
    GPIOCmdEditor->SetCurrentUnitType(GPIOCmdEditor->LocalUnitType());
    GPIOCmdEditor->LoadCmdSet(kCmdSetControlBuilder);
    // The editor comes up with its fields off until it has a command set to offer.
    GPIOCmdEditor->SetEditorEnabled(true);
}

void TfrmControlBuilder::LoadPins() {
    cmbPinSelect->clear();
    if (!m_presenter.Gpio()) {
        return;
    }
    // Ports count from 1 and entries from 0: port 1 selects entry 0, "A".
    cmbPort->setCurrentIndex(m_presenter.ContextPort() - 1);
    // All pins start disabled and grey, and the loop below turns on what the unit reports as
    // programmable. A pin the unit does not report stays off.
    for (int pin = 1; pin <= kControlPinCount; ++pin) {
        PinButton(pin)->setEnabled(false);
        SetTextColor(*PinLabel(pin), kNotProgrammableColor);
    }
    for (const ControlPinInfo& info : m_presenter.LoadPins()) {
        QRadioButton* button = PinButton(info.pin);
        QLabel* label = PinLabel(info.pin);
        // Button and label come from the same range test, so a button that is there means the
        // label is there too.
        if (!button) {
            continue;
        }
        button->setEnabled(info.programmable);
        if (info.programmable) {
            cmbPinSelect->addItem(QString::number(info.pin));
            SetTextColor(*label, info.status ? kStatusColor : kControlColor);
        }
    }
    const int first = m_presenter.FirstProgrammablePin();
    SelectPin(first);
    // Without a programmable pin the whole editor panel is off.
    pnlCommand->setEnabled(first > 0);
    // Checks the pin the presenter holds, not the one asked for, so the form still agrees with the
    // presenter when the selection was not taken.
    CheckPin(m_presenter.ContextPin());
}

void TfrmControlBuilder::SelectPin(int pin) {
    const std::optional<bool> status = m_presenter.SelectPin(pin);
    // No answer means there is no pin type to show; the captions and colours stay as they were.
    if (!status) {
        return;
    }
    txtPinType->setText(*status ? QStringLiteral("Status Pin") : QStringLiteral("Control Pin"));
    txtPinState->setText(*status ? QStringLiteral("Status Pin State")
                                 : QStringLiteral("Control Pin State"));
    for (QLabel* label : {txtPinType, txtPinState}) {
        SetTextColor(*label, *status ? kStatusColor : kControlColor);
    }
}

void TfrmControlBuilder::CheckPin(int pin) {
    if (QRadioButton* button = PinButton(pin)) {
        button->setChecked(true);
    }
    // findText compares the whole text, so "1" does not find "12". A pin that is not in the list
    // gives -1, which leaves the list with no selection.
    cmbPinSelect->setCurrentIndex(cmbPinSelect->findText(QString::number(pin)));
    ShowPinCommands();
}

void TfrmControlBuilder::ChoosePin(int pin) {
    Run([&] {
        // The limit is the unit's own number of pins, which can differ from the number of buttons
        // on the connector.
        if (pin < 1 || pin > m_presenter.NumPins()) {
            return;
        }
        SelectPin(pin);
        CheckPin(m_presenter.ContextPin());
        ShowPinCommand();
    });
}

void TfrmControlBuilder::EnableCommandPanel(bool enabled) {
    // The two state buttons sit in the pin panel, outside this group box, so they have to be
    // switched separately.
    pnlCommand->setEnabled(enabled);
    cmdActiveCommand->setEnabled(enabled);
    cmdInactiveCommand->setEnabled(enabled);
}

void TfrmControlBuilder::ShowPinCommand() {
    if (!m_presenter.Gpio()) {
        return;
    }
    const QString command = m_presenter.ShownCommand();
    // A pin without a shown command leaves the editor's content as it is.
    if (!command.isEmpty()) {
        GPIOCmdEditor->SetCmdString(command);
    }
    const bool active = m_presenter.ContextActive();
    cmdActiveCommand->setChecked(active);
    cmdInactiveCommand->setChecked(!active);
    chkIncludePreset->setVisible(m_presenter.PresetEdit());
    // While a preset is edited, the panel follows the pin's inclusion in it; otherwise it follows
    // whether the pin is programmable.
    if (m_presenter.PresetEdit()) {
        // A tick set here only shows the inclusion; the operator's click alone writes it.
        const bool included = m_presenter.PinInPreset();
        chkIncludePreset->setChecked(included);
        EnableCommandPanel(included);
    } else {
        EnableCommandPanel(m_presenter.ContextProgrammable());
    }
}

void TfrmControlBuilder::ShowPinCommands() {
    if (!m_presenter.Gpio()) {
        return;
    }
    const PinCommandTexts texts = m_presenter.CommandTexts();
    txtActiveCommand->setText(texts.active);
    txtInactiveCommand->setText(texts.inactive);
}

void TfrmControlBuilder::PortChanged() {
    Run([this] {
        const int port = cmbPort->currentIndex() + 1;
        // Choosing the current port again has to stop here: going on would throw the operator back
        // to the first programmable pin and the active state.
        if (!m_presenter.Gpio() || m_presenter.ContextPort() == port) {
            return;
        }
        // The port is switched first, because the state and the pins loaded below are those of the
        // presenter's current port.
        m_presenter.SelectPort(port);
        txtPort->setText(port == 1 ? QStringLiteral("A") : QStringLiteral("B"));
        m_presenter.SetPinState(true);
        LoadPins();
        ShowPinCommands();
    });
}

void TfrmControlBuilder::StateClicked(bool active) {
    Run([&] {
        m_presenter.SetPinState(active);
        ShowPinCommands();
        const QString command = m_presenter.GetPinCommand();
        // Only a state that has a command loads it into the editor. For an empty one the editor
        // keeps the last command, which can then be applied to this state as well.
        if (!command.isEmpty() && command != kNoCommand) {
            ShowPinCommand();
        }
    });
}

void TfrmControlBuilder::IncludeClicked() {
    Run([this] {
        m_presenter.SetPinInPreset(chkIncludePreset->isChecked());
        // Asks the presenter again instead of using the tick, so the panel follows what was really
        // stored.
        EnableCommandPanel(m_presenter.PinInPreset());
    });
}

void TfrmControlBuilder::ApplyPinCommand() {
    // The text "<NONE>" is only a display for no command, so it is never stored; ClearPinCommand
    // sets an empty string in its place.
    if (GPIOCmdEditor->CurrentCmd() == kNoCommand) {
        ClearPinCommand();
        return;
    }
    Run([this] {
        m_presenter.SetPinCommand(GPIOCmdEditor->CmdString());
        ShowPinCommands();
        ShowPinCommand();
    });
}

void TfrmControlBuilder::ClearPinCommand() {
    Run([this] {
        m_presenter.SetPinCommand(QString());
        ShowPinCommands();
        ShowPinCommand();
    });
}

void TfrmControlBuilder::ClearAllPins() {
    const QString text = QStringLiteral(
        "All commands associated with the control and status pins wiil be "
        "cleared.\rClear the control and status pins?");
    // The question comes before Run, so any answer other than Yes leaves the pins and the form
    // untouched.
    if (m_context.prompter.MessageForm(
            text, QStringLiteral("Warning"), shell::kMbYesNo | shell::kMbIconWarning, true) !=
        shell::kIdYes) {
        return;
    }
    Run([this] {
        if (!m_presenter.Gpio()) {
            return;
        }
        m_presenter.ClearAll();
        txtPort->setText(QStringLiteral("A"));
        LoadPins();
        ShowPinCommands();
    });
}

QString TfrmControlBuilder::ObjectExtension() const {
    const views::ObjectFileKind* kind = views::FindObjectFileKind(ID_QVXGPIO);
    // With no unit, resource library or file kind the extension is empty, and ImportObject refuses
    // to load anything then.
    if (!Unit() || !m_context.dllRes || !kind) {
        return {};
    }
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    return views::ObjectFileExtension(*m_context.dllRes, *kind, static_cast<int>(typeId));
}

QString TfrmControlBuilder::ObjectFile(const QString& name) const {
    const QString fileName = name + QLatin1Char('.') + m_extension;
    const QDir folder(QString::fromStdU16String(m_context.directories.ObjectsDir().u16string()));
    // The tree lists files whatever the case of their extension; a listed one is found again.
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.compare(fileName, Qt::CaseInsensitive) == 0) {
            return folder.filePath(file);
        }
    }
    // With no match the exact spelling is returned. Existence tests then fail on it, and
    // RenameEdited uses it as the path of the new file.
    return folder.filePath(fileName);
}

void TfrmControlBuilder::LoadObjectTree() {
    // isHidden tells whether the pages themselves were hidden, as SetMode does outside the
    // configuration mode. Pages that are out of sight only because the form is hidden still get
    // loaded.
    if (pcGPIOFiles->isHidden()) {
        return;
    }
    const QTreeWidgetItem* selected = tvwObjects->currentItem();
    // clear() deletes the items, so the selection is remembered as text and not as a pointer.
    const QString remembered = selected ? selected->text(0) : QString();
    // Setting icons and flags would report item changes; with signals blocked, and the flag set
    // for the handler, none of them is taken for a rename.
    QSignalBlocker block(tvwObjects);
    m_loadingTree = true;
    tvwObjects->clear();
    // The tree pictures of the root and of an object file.
    constexpr int kRootImage = 26;
    constexpr int kObjectImage = 23;
    const shell::TreeImages& images = m_context.TreeImageList();
    auto* root = new QTreeWidgetItem(tvwObjects, {QStringLiteral("Control Port Objects")});
    root->setIcon(0, images.Image(kRootImage));
    const QDir folder(QString::fromStdU16String(m_context.directories.ObjectsDir().u16string()));
    QTreeWidgetItem* chosen = root;
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Name | QDir::IgnoreCase)) {
        // A file that is not an object of the current extension has no node text and is left out.
        const std::optional<QString> text = ObjectNodeText(file, m_extension);
        if (!text) {
            continue;
        }
        auto* node = new QTreeWidgetItem(root, {*text});
        node->setIcon(0, images.Image(kObjectImage));
        node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        if (*text == remembered) {
            chosen = node;
        }
    }
    // The heading's text is not an object name, so it must not be dragged onto the connector.
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
    if (root->childCount() > 0) {
        root->setExpanded(true);
    }
    // The node with the remembered name becomes current again, or the heading when that file has
    // gone.
    tvwObjects->setCurrentItem(chosen);
    m_loadingTree = false;
}

void TfrmControlBuilder::ImportObject(const QString& name) {
    const QString file = ObjectFile(name);
    // The name may come from a tree filled some time ago, so the file is looked up again. The test
    // for a plain file also keeps out a folder of that name.
    if (m_extension.isEmpty() || !QFileInfo(file).isFile()) {
        return;
    }
    Run([&] {
        if (!m_presenter.Gpio()) {
            return;
        }
        shell::Check(
            m_presenter.Gpio()->OpenDocument(file.toStdU16String(), VARIANT_FALSE, VARIANT_FALSE));
        // The file replaced the pins' contents, so the view starts over at port A and the active
        // state, and LoadPins reads the pins anew.
        m_presenter.SelectPort(1);
        txtPort->setText(QStringLiteral("A"));
        m_presenter.SetPinState(true);
        LoadPins();
        ShowPinCommands();
    });
}

void TfrmControlBuilder::ExportObject() {
    if (!m_presenter.Gpio() || !m_context.entryPoints.ShowExportChannel) {
        return;
    }
    m_context.entryPoints.ShowExportChannel(*m_presenter.Gpio(), 0);
    // The export may have added a file to the folder, so the tree is filled again.
    LoadObjectTree();
}

void TfrmControlBuilder::RenameEdited(QTreeWidgetItem* item) {
    if (!item || !item->parent() || m_editedName.isEmpty()) {
        return;
    }
    // Taking the old name also empties m_editedName, so a later change of an item is not treated
    // as another rename.
    const QString oldName = std::exchange(m_editedName, QString());
    const std::optional<QString> newName = views::CheckedObjectName(item->text(0));
    // Three cases count as done: the name is unchanged, the old file no longer exists, or the file
    // was renamed. QFile::rename does not overwrite, so a name already taken fails and the old
    // text is put back below.
    const bool moved = newName && (*newName == oldName || !QFileInfo::exists(ObjectFile(oldName)) ||
                                   QFile::rename(ObjectFile(oldName), ObjectFile(*newName)));
    if (!moved) {
        QSignalBlocker block(tvwObjects);
        item->setText(0, oldName);
        return;
    }
    QSignalBlocker block(tvwObjects);
    // The checked name goes into the node first, because LoadObjectTree finds the selection again
    // by the current node's text. The reload deletes the item, so it must not be used afterwards.
    item->setText(0, *newName);
    LoadObjectTree();
}

void TfrmControlBuilder::DeleteObject() {
    QTreeWidgetItem* item = tvwObjects->currentItem();
    if (!item || !item->parent()) {
        return;
    }
    const QString name = item->text(0);
    if (m_context.prompter.MessageForm(QStringLiteral("Delete ") + name + QLatin1Char('?'),
                                       QStringLiteral("Confirm"),
                                       shell::kMbYesNo | shell::kMbIconQuestion,
                                       true) != shell::kIdYes) {
        return;
    }
    shell::DeleteObjectFile(m_context.prompter, ObjectFile(name));
    // Reloads whether or not the file was deleted, so the tree shows what the folder holds now.
    LoadObjectTree();
}

void TfrmControlBuilder::EditorArgumentSet(LONG argType) {
    // The name of a macro or preset belongs to one device, so a new device id calls for a new
    // lookup. A change of the first value can only matter to a ramp.
    if (argType == kArgDeviceId) {
        ShowMacroPresetName();
    } else if (argType == kArg0) {
        CheckRampArgument();
    }
}

void TfrmControlBuilder::EditorPopulated(LONG argType) {
    // Waits until the second value's field is filled, as ShowMacroPresetName puts its text on
    // argument 1.
    if (argType == kArg1) {
        ShowMacroPresetName();
    } else if (argType == kArg0) {
        CheckRampArgument();
    }
}

void TfrmControlBuilder::CheckRampArgument() {
    GPIOCmdEditor->CheckRamp();
    // A ramp whose first value is "0" gets "0" as its second value as well. The comparison is by
    // text, so an empty field or "00" does not count.
    if (GPIOCmdEditor->CurrentCmd() == QStringLiteral("RAMP") &&
        GPIOCmdEditor->Arg0() == QStringLiteral("0")) {
        GPIOCmdEditor->SetArg1(QStringLiteral("0"));
    }
}

void TfrmControlBuilder::ShowMacroPresetName() {
    const QString command = GPIOCmdEditor->CurrentCmd();
    const bool isMacro = command == QStringLiteral("MACRO");
    // Other commands have no name to show, and without a lookup function none can be found.
    if ((!isMacro && command != QStringLiteral("PRESET")) || !m_lookup) {
        return;
    }
    // Turns the editor's device number back into a unit type, the reverse of the step in
    // SetupCommandEditor, because the lookup expects the unit type.
    const int unitType =
        shell::EditorDeviceToUnitType(static_cast<int>(GPIOCmdEditor->CurrentUnitType()));
    const int deviceId = shell::ParseTargetIndex(GPIOCmdEditor->CurrentDID());
    // A macro's number is in the first value, a preset's in the channel field. MACRO with "4"
    // looks up number 4, and with an empty field number 1.
    const int index =
        ParsedOrOne(isMacro ? GPIOCmdEditor->Arg0() : GPIOCmdEditor->CurrentChannel());
    GPIOCmdEditor->ShowArgText(1, m_lookup(unitType, deviceId, isMacro, index));
}

}  // namespace tools
