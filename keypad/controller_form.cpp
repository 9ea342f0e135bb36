/*
 * Builds the main window for editing the commands of a keypad's keys, and keeps its controls in
 * step with two objects that hold the state. User actions go to the ControllerPresenter (document,
 * keys, texts) or the ControllerLink (connection, transfers); these call back, and UpdateControls
 * or UpdateLinkControls then reads the state afresh and writes it to the controls. The build order
 * matters: controls and actions first, then the presenter, which takes the command editors, then
 * the link, which takes the presenter. Rows and LCD edits are measured from their fonts and fitted
 * again when a font changes.
 */
#include "keypad/controller_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSvgRenderer>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "console/shell/about.h"
#include "console/shell/controls/elided_label.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/prompter.h"
#include "console/shell/controls/theme_icon.h"
#include "keypad/connection_lamp.h"
#include "keypad/controller_shape.h"

namespace keypad {

namespace {

// Limits what an LCD edit accepts and, in FitLCDEdit, sets how wide it is, so that both change
// together.
constexpr int kLCDTextLength = 16;
constexpr int kDialDeviceIdsShown = 17;
// Value fields a row shows at most side by side.
constexpr int kValuesShown = 3;
// The outlines in kShapeRects and kDialKeysRect are coordinates in a picture of this size; a
// picture of another size needs them all measured again.
constexpr QSize kKeypadSize(240, 440);
const QColor kSelectedPen(255, 255, 255);
const QColor kOtherPen(255, 255, 0);

// Where each key's outline lies over the keypad picture.
constexpr std::array<QRect, kKeyCount> kShapeRects = {{
    {28, 108, 60, 44},
    {152, 108, 60, 44},
    {90, 108, 60, 44},
    {28, 168, 184, 42},
    {28, 216, 184, 42},
    {28, 264, 184, 42},
    {28, 312, 184, 42},
    {28, 360, 184, 42},
}};
// Covers the five wide keys together: the first begins at 168 and the last ends at 360 + 42 = 402,
// which is 168 + 234.
constexpr QRect kDialKeysRect(28, 168, 184, 234);

// The position is the view's number, which the tab bar, the View menu and the presenter share.
// BuildMenus and UpdateControls count on there being three.
constexpr const char* kViewNames[] = {"Dial Keys", "Room Audio Keys", "User Defined Keys"};
// The position is the context number that BuildControls counts through and compares with kActive
// and kInactive; kEditorLabels follows the same order.
constexpr const char* kEditorNames[] = {
    "pnEditorPress", "pnEditorRelease", "pnEditorActive", "pnEditorInactive"};
constexpr const char* kEditorLabels[] = {"Press", "Release", "Active State", "Inactive State"};

// The symbol of every command (a freedesktop icon name, compiled in from the icon theme) and,
// for those the design gives no key, the key Linux desktops give such a command (none: empty).
struct CommandLook {
    const char* action;
    const char* icon;
    const char* key;
};

// The first column is the action's object name. An empty key leaves the shortcut that BuildMenus
// gave, such as Ctrl+N for actNew, as it is. Connecting has two rows, since the menu and the tool
// bar have an action each.
constexpr CommandLook kCommandLooks[] = {
    {"actNew", "document-new", ""},
    {"actOpen", "document-open", ""},
    {"actSave", "document-save", ""},
    {"actSaveAs", "document-save-as", "Ctrl+Shift+S"},
    {"actExit", "application-exit", ""},
    {"actConnect", "network-connect", ""},
    {"tbConnect", "network-connect", ""},
    {"tbDisconnect", "network-disconnect", ""},
    {"actFromController", "document-import", ""},
    {"actToController", "document-export", ""},
    {"actDefaultUnit", "edit-reset", ""},
    {"actAbout", "help-about", ""},
    {"actHelp", "help-contents", "F1"},
};

// Renders the SVG at the size asked for, so a caller that knows the final size gets a sharp
// picture instead of a stretched one.
QPixmap Picture(const QString& resource, QSize size) {
    QPixmap pixmap(size);
    // A new pixmap's pixels are undefined; without the fill they would show wherever the drawing
    // leaves the picture blank.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// Shows a picture of `resource` over the whole of `label`, also once the form scaling has
// grown the label with larger fonts, so that the key outlines placed over it stay on its keys:
// drawn at the size the label will have, stretched to the size it gets.
void SetScaledPicture(QLabel& label, const QString& resource, QSize designSize) {
    // With a ratio of 1.5 the keypad of 240 by 440 is drawn at 360 by 660.
    const double ratio = controls::FormScaling::Ratio(label);
    label.setScaledContents(true);
    label.setPixmap(Picture(resource,
                            QSize(static_cast<int>(std::lround(designSize.width() * ratio)),
                                  static_cast<int>(std::lround(designSize.height() * ratio)))));
}

// The widest of the unit-type entries ("3 - Dovrance Merq") the editors list.
int WidestUnitType(ICmdDictionary& dictionary, const QFontMetrics& metrics) {
    BSTR all;
    // A width of 0 lets RowSettings keep its default, unless the box itself needs more.
    if (FAILED(dictionary.AllUnitTypeDescriptions(0, VARIANT_FALSE, &all))) {
        return 0;
    }
    int widest = 0;
    // The dictionary gives all entries in one text, a line each, so the lines are measured one by
    // one.
    for (const QString& line : QString::fromStdU16String(all).split(QStringLiteral("\r\n"))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// `pixels` measured in `widget`'s font, as pixels of the forms, which the row scales with its
// font: rounded up, so that scaled they hold what was measured.
int FormPixels(const QWidget& widget, int pixels) {
    // 100 measured pixels at a ratio of 1.5 give 67, which scale back to 100.5; rounded down, 66
    // would give 99 and cut the text.
    return static_cast<int>(std::ceil(pixels / controls::FormScaling::Ratio(widget)));
}

// A size measured in `widget`'s font, to give it as its size limits: the form scaling scales
// the limits a widget has as it is polished, so before that they are given in the forms'
// pixels, or they would grow with the font twice.
QSize MeasuredLimit(const QWidget& widget, QSize measured) {
    return controls::FormScaling::ForWidget(
        widget, QSize(FormPixels(widget, measured.width()), FormPixels(widget, measured.height())));
}

// A row's fields: the unit type as wide as its widest entry, the row's name before them. The
// row scales these with its font, as the rest, and fits each list to its caption and entries.
cmdedit::FieldSettings RowSettings(cmdedit::TvnSingleCommandEditor& row,
                                   ICmdDictionary* dictionary) {
    const QFontMetrics metrics(row.font());
    cmdedit::FieldSettings settings;
    int labels = 0;
    for (const char* label : kEditorLabels) {
        labels = std::max(labels, metrics.horizontalAdvance(QString::fromLatin1(label)));
    }
    // Each row gets the width of the widest caption, with an average character as the gap, so that
    // the fields of the four rows line up.
    settings.widthLabels = FormPixels(row, labels + metrics.averageCharWidth());
    if (dictionary) {
        // The default width is the lower limit; the measured one counts when it is larger.
        // Combo(1) is the row's unit type box.
        settings.widthUnitType =
            std::max(settings.widthUnitType,
                     FormPixels(row,
                                controls::ComboWidthFor(row.Model().Combo(1),
                                                        WidestUnitType(*dictionary, metrics))));
    }
    return settings;
}

// The row laid out with those settings, and as large as its fields.
void FitRow(cmdedit::TvnSingleCommandEditor& row, ICmdDictionary* dictionary) {
    row.SetSettings(RowSettings(row, dictionary));
    // Read after SetSettings, so that the minimum size below is reckoned from the widths just
    // given.
    const cmdedit::FieldSettings settings = row.FittedSettings();
    // Six fields and three value fields stand side by side, nine in all, with 5 + 3 = 8 gaps
    // between them.
    row.setMinimumSize(
        MeasuredLimit(row,
                      QSize(settings.widthLabels + settings.widthUnitType + settings.widthDeviceId +
                                settings.widthCommand + settings.widthChannel +
                                settings.widthGroup + kValuesShown * settings.widthArgument +
                                (5 + kValuesShown) * settings.controlSpacing,
                            settings.marginTop + row.Model().Combo(1).sizeHint().height() + 2)));
}

// An LCD edit as wide as its longest text of capitals.
void FitLCDEdit(QLineEdit& edit) {
    const QMargins margins = edit.textMargins() + edit.contentsMargins();
    // Sixteen times "M", a wide letter, plus what surrounds the text: the frame counts twice, for
    // left and right, and one average character is left to spare.
    const int width =
        edit.fontMetrics().horizontalAdvance(QString(kLCDTextLength, QLatin1Char('M'))) +
        margins.left() + margins.right() +
        2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
        edit.fontMetrics().averageCharWidth();
    edit.setFixedWidth(MeasuredLimit(edit, QSize(width, 0)).width());
}

// A command's hint, as its tool button's tip and in the status bar.
void SetHint(QAction& action, const QString& hint) {
    action.setToolTip(hint);
    action.setStatusTip(hint);
}

// Lets UpdateControls compare a box's entries with the presenter's before it fills the box again.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

}  // namespace

TfrmQVXController::TfrmQVXController(ControllerFormDeps deps, QWidget* parent)
    : QMainWindow(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("TfrmQVXController"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* sides = new QHBoxLayout;
    sides->addWidget(BuildKeypad(), 0, Qt::AlignTop);
    sides->addWidget(BuildControls(), 1);
    // Here the two panels, made without a parent, get `central` as theirs, which deletes them with
    // the form.
    layout->addLayout(sides, 1);
    // Apply alone in the form's last row: where a small screen makes the form scroll, that row
    // stays below it, in sight.
    m_btnApply = new QPushButton(QStringLiteral("Apply"), central);
    m_btnApply->setObjectName(QStringLiteral("btnApply"));
    auto* apply = new QHBoxLayout;
    apply->addStretch();
    apply->addWidget(m_btnApply);
    layout->addLayout(apply);
    setCentralWidget(central);
    BuildMenus();
    // Has to follow BuildMenus, as it finds the actions by their object names.
    ApplyCommandLooks();
    BuildStatusBar();

    // The presenter gets a dictionary of its own, besides one for each of the four editors.
    const com::ComPtr<ICmdDictionary> dial = m_deps.createDictionary();
    std::array<ICmdDictionary*, 4> dictionaries{};
    for (std::size_t i = 0; i < m_dictionaries.size(); ++i) {
        m_dictionaries[i] = m_deps.createDictionary();
        // Plain pointers for FitRow and Start; the references in m_dictionaries keep them valid.
        dictionaries[i] = m_dictionaries[i].Get();
    }
    // The first callback leaves its work to the event loop, the second updates at once. Should
    // that one run before the presenter's constructor returns, UpdateControls finds m_presenter
    // null and does nothing.
    m_presenter = std::make_unique<ControllerPresenter>(
        m_deps.packet,
        ControllerPresenter::Editors{
            m_editors[0].get(), m_editors[1].get(), m_editors[2].get(), m_editors[3].get()},
        dial,
        m_deps.prompter,
        m_deps.trace,
        [this] { PostRefresh(); },
        [this] { UpdateControls(); });
    // Checked once: StartWarnings and ShowHelp go by this answer, even if the file comes or goes
    // later.
    m_helpInstalled = std::filesystem::exists(m_deps.helpFile);
    for (const auto& editor : m_editors) {
        FitRow(editor->Control(), dictionaries[0]);
        // Fitted again when the font changes (a style's font comes when the row is shown).
        editor->Control().installEventFilter(this);
    }
    m_presenter->Start(QString::fromStdString(m_deps.documentFolder.string()), dictionaries);
    // Stands until the link reports its state, which BuildLink brings about at once when there is
    // a link.
    m_status->SetFullText(QStringLiteral("Status : Initializing..."));
    BuildLink();
    // Fills the controls from the presenter. It comes after BuildLink, as the state of Apply
    // depends on whether there is a link.
    UpdateControls();
    // Within its screen, as it opens and on each screen it is moved to.
    controls::FormScaling::PlaceWithinScreen(*this);
}

TfrmQVXController::~TfrmQVXController() {
    // The link's and the presenter's callbacks reach the controls: they go first.
    m_link.reset();
    // After the link, which was given this presenter to work with.
    m_presenter.reset();
}

void TfrmQVXController::BuildLink() {
    // Without one of the three, m_link stays null and the connect and transfer actions stay
    // disabled, as BuildMenus left them.
    if (!m_deps.controller || !m_deps.dialogs || !m_deps.registry) {
        return;
    }
    m_link = std::make_unique<ControllerLink>(ControllerLinkDeps{.prompter = m_deps.prompter,
                                                                 .timers = m_deps.timers,
                                                                 .dialogs = *m_deps.dialogs,
                                                                 .registry = *m_deps.registry,
                                                                 .presenter = *m_presenter,
                                                                 .controller = m_deps.controller,
                                                                 .ports = m_deps.ports,
                                                                 .settings = m_deps.serial});
    connect(m_link.get(), &ControllerLink::changed, this, [this] { UpdateLinkControls(); });
    const auto connectOrDisconnect = [this] {
        // An LCD edit stores its text as it loses the focus, and a tool button does not take the
        // focus when clicked, so the texts are stored here first.
        m_presenter->StoreLCDTexts();
        m_link->ConnectOrDisconnect();
    };
    // All three run the same toggle; which of them can be used follows from the link's state, in
    // UpdateLinkControls.
    for (const char* name : {"actConnect", "tbConnect", "tbDisconnect"}) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, connectOrDisconnect);
    }
    connect(Action(QStringLiteral("actFromController")), &QAction::triggered, this, [this] {
        m_link->FromController();
    });
    connect(Action(QStringLiteral("actToController")), &QAction::triggered, this, [this] {
        m_link->ToController();
    });
    // Apply does the same as To Controller in the Transfer menu, but is enabled by a rule of its
    // own, ApplyEnabled.
    connect(m_btnApply, &QPushButton::clicked, this, [this] { m_link->ToController(); });
    connect(Action(QStringLiteral("actDefaultUnit")), &QAction::triggered, this, [this] {
        m_link->DefaultUnit();
    });
    // The first report does not wait for a change: it replaces the initial status text and enables
    // the actions the link allows.
    UpdateLinkControls();
}

// Runs once from BuildLink and then on each `changed` of the link, so it may count on m_link. It
// writes the whole state each time and need not know what changed.
void TfrmQVXController::UpdateLinkControls() {
    // Indexed by the link's state, as is kStateTexts: 0 is red and not connected, 1 yellow and
    // connecting, 2 green and connected. A new state needs an entry in both.
    static const QColor kLampColours[] = {Qt::red, Qt::yellow, QColor(0, 255, 0)};
    static const char* const kStateTexts[] = {"Not connected", "Connecting...", "Connected"};
    const ControllerLink& link = *m_link;
    const auto state = static_cast<std::size_t>(link.State());
    m_status->SetFullText(link.StatusPanel());
    m_readCount->setText(link.ReadPanel());
    m_writeCount->setText(link.WritePanel());
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar, so a maximum of
    // 0 is raised to 1 and the bar stays empty.
    m_progress->setMaximum(std::max(link.BarMaximum(), 1));
    m_progress->setValue(link.BarValue());
    m_connection->setText(QString::fromLatin1(kStateTexts[state]));
    m_lamp->SetColor(kLampColours[state]);
    Action(QStringLiteral("actConnect"))->setEnabled(link.ConnectItemEnabled());
    Action(QStringLiteral("actConnect"))->setText(link.ConnectItemText());
    QAction& toolConnect = *Action(QStringLiteral("tbConnect"));
    QAction& toolDisconnect = *Action(QStringLiteral("tbDisconnect"));
    toolConnect.setEnabled(link.ToolConnectEnabled());
    toolDisconnect.setEnabled(link.ToolDisconnectEnabled());
    SetHint(toolConnect,
            link.Connected() ? QStringLiteral("Connect to device")
                             : QStringLiteral("Connect to Controller"));
    SetHint(toolDisconnect,
            link.Connected() ? QStringLiteral("Disconnect from Controller")
                             : QStringLiteral("Disconnect from device"));
    for (const char* name : {"actFromController", "actToController"}) {
        Action(QString::fromLatin1(name))->setEnabled(link.TransfersEnabled());
    }
    Action(QStringLiteral("actDefaultUnit"))->setEnabled(link.DefaultUnitEnabled());
    m_btnApply->setEnabled(link.ApplyEnabled());
    setCursor(link.WaitCursor() ? Qt::WaitCursor : Qt::ArrowCursor);
}

QWidget* TfrmQVXController::BuildKeypad() {
    auto* keypad = new QLabel;
    keypad->setObjectName(QStringLiteral("imgKeypad"));
    keypad->setFixedSize(kKeypadSize);
    SetScaledPicture(*keypad, QStringLiteral(":/pannora/keypad.svg"), kKeypadSize);
    // Made before the key outlines and so stacked below them, which keeps them visible and
    // clickable over this picture.
    m_imgDialKeys = new QLabel(keypad);
    m_imgDialKeys->setObjectName(QStringLiteral("imgDialKeys"));
    m_imgDialKeys->setGeometry(kDialKeysRect);
    SetScaledPicture(
        *m_imgDialKeys, QStringLiteral(":/pannora/dial_keys.svg"), kDialKeysRect.size());
    for (const KeyInfo& info : kKeys) {
        auto* shape = new TQvxControllerShape(QString::fromLatin1(info.caption), keypad);
        shape->setObjectName(QString::fromLatin1(info.shape));
        // The rectangle and the place in m_shapes go by the key's index, not by its position in
        // kKeys, so the order of kKeys does not matter here.
        shape->setGeometry(kShapeRects[static_cast<std::size_t>(info.index)]);
        // The tag joins view and index in one number; it comes back with `clicked` and tells
        // ClickKeyShape which key was meant.
        shape->SetTag(MakeKeyTag(info.view, info.index));
        connect(shape, &TQvxControllerShape::clicked, this, [this](std::int32_t tag) {
            m_presenter->ClickKeyShape(tag);
        });
        m_shapes[static_cast<std::size_t>(info.index)] = shape;
    }
    return keypad;
}

QWidget* TfrmQVXController::BuildControls() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    // Within the window's margins, beside the keypad.
    layout->setContentsMargins(0, 0, 0, 0);

    m_tcViews = new QTabBar(panel);
    m_tcViews->setObjectName(QStringLiteral("tcViews"));
    for (const char* name : kViewNames) {
        m_tcViews->addTab(QString::fromLatin1(name));
    }
    // Connected after the tabs are added, because the first addTab already emits currentChanged,
    // when m_presenter does not exist yet. UpdateControls sets the tab as well; m_updating keeps
    // that from coming back as a choice of the user. An index of -1 means that no tab is current.
    connect(m_tcViews, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_updating && index >= 0) {
            m_presenter->ChangeViewTab(index);
        }
    });
    layout->addWidget(m_tcViews);

    auto* choices = new QGridLayout;
    m_lblKey = new QLabel(QStringLiteral("Select Key"), panel);
    m_cboKey = new QComboBox(panel);
    m_cboKey->setObjectName(QStringLiteral("cboKey"));
    // `activated` follows the user's choice but not setCurrentIndex, so the handlers of the three
    // boxes need no check of m_updating.
    connect(m_cboKey, &QComboBox::activated, this, [this](int index) {
        // The tag that UpdateControls stored with the entry names the key, not the entry's
        // position.
        m_presenter->SelectKeyByTag(m_cboKey->itemData(index).toInt());
    });
    m_lblDialUnitType = new QLabel(QStringLiteral("Unit to dial with"), panel);
    m_cboDialUnitType = new QComboBox(panel);
    m_cboDialUnitType->setObjectName(QStringLiteral("cboDialUnitType"));
    connect(m_cboDialUnitType, &QComboBox::activated, this, [this](int index) {
        m_presenter->DialUnitTypeChosen(m_cboDialUnitType->itemText(index));
    });
    m_lblDialUnitId = new QLabel(QStringLiteral("DID"), panel);
    m_cboDialUnitId = new QComboBox(panel);
    m_cboDialUnitId->setObjectName(QStringLiteral("cboDialUnitId"));
    m_cboDialUnitId->setMaxVisibleItems(kDialDeviceIdsShown);
    connect(m_cboDialUnitId, &QComboBox::activated, this, [this](int index) {
        m_presenter->DialDeviceIdChosen(m_cboDialUnitId->itemText(index));
    });
    choices->addWidget(m_lblKey, 0, 0);
    choices->addWidget(m_cboKey, 0, 1);
    choices->addWidget(m_lblDialUnitType, 1, 0);
    choices->addWidget(m_cboDialUnitType, 1, 1);
    choices->addWidget(m_lblDialUnitId, 1, 2);
    choices->addWidget(m_cboDialUnitId, 1, 3);
    // The room the rows leave on the right stays there, not between the boxes.
    choices->setColumnStretch(4, 1);
    layout->addLayout(choices);

    const auto lcdEdit = [this, panel](const char* name, ControllerPresenter::Editor context) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(kLCDTextLength);
        FitLCDEdit(*edit);
        // Refuses "#", typed or pasted, so the text an edit hands to the presenter as typed holds
        // none.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^#]*")), edit));
        // Comes for a character the validator refuses and also for one beyond the maximum length.
        connect(edit, &QLineEdit::inputRejected, this, [this] { m_deps.prompter.Beep(); });
        // `textEdited` is not emitted for setText, so a text written by UpdateControls does not
        // come back as typed. `context` is captured by value, as the connection outlives this
        // function.
        connect(edit, &QLineEdit::textEdited, this, [this, context](const QString& text) {
            m_presenter->LCDKeyTyped();
            m_presenter->SetLCDEditText(context, text);
        });
        // Leads to eventFilter, which stores the text when the edit loses the focus and refits the
        // edit to a new font.
        edit->installEventFilter(this);
        return edit;
    };
    m_edtActiveLCDText = lcdEdit("edtActiveLCDText", ControllerPresenter::kActive);
    m_edtInactiveLCDText = lcdEdit("edtInactiveLCDText", ControllerPresenter::kInactive);

    auto* editors = new QVBoxLayout;
    for (int context = 0; context < 4; ++context) {
        auto editor = std::make_unique<KeypadCommandEditor>(
            kEditorNames[context], m_deps.prompter, m_deps.timers, m_deps.trace, panel);
        // The row's own caption names it.
        editor->Control().Model().Label(0).setText(QString::fromLatin1(kEditorLabels[context]));
        // The two state contexts have an LCD text each; its line goes in above the editor's row,
        // pushed to the right by the stretch.
        if (context == ControllerPresenter::kActive || context == ControllerPresenter::kInactive) {
            auto* lcd = new QHBoxLayout;
            lcd->addStretch();
            lcd->addWidget(new QLabel(QStringLiteral("LCD Text"), panel));
            lcd->addWidget(context == ControllerPresenter::kActive ? m_edtActiveLCDText
                                                                   : m_edtInactiveLCDText);
            editors->addLayout(lcd);
        }
        editors->addWidget(&editor->Control());
        // The constructor later hands plain pointers to these editors to the presenter, so
        // m_editors has to keep them alive for as long as it exists.
        m_editors[static_cast<std::size_t>(context)] = std::move(editor);
    }
    layout->addLayout(editors);

    const auto pane = [panel, layout](const char* caption, const char* name) {
        layout->addWidget(new QLabel(QString::fromLatin1(caption), panel));
        auto* text = new QPlainTextEdit(panel);
        text->setObjectName(QString::fromLatin1(name));
        text->setReadOnly(true);
        text->setMaximumHeight(60);
        layout->addWidget(text);
        return text;
    };
    m_txtCommandDescription = pane("Command Description", "txtCommandDescription");
    m_txtArgumentDescription = pane("Argument Description", "txtArgumentDescription");

    layout->addStretch();
    return panel;
}

void TfrmQVXController::BuildMenus() {
    // A command of `menu`, or of the tool bar alone when there is none.
    const auto action =
        [this](QMenu* menu, const char* name, const char* text, const char* hint = nullptr) {
            // The form is the parent with or without a menu, so that Action finds the item by its
            // object name even when it stands in the tool bar alone.
            auto* item = new QAction(QString::fromLatin1(text), this);
            if (menu) {
                menu->addAction(item);
            }
            item->setObjectName(QString::fromLatin1(name));
            if (hint) {
                SetHint(*item, QString::fromLatin1(hint));
            }
            return item;
        };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* newAction = action(file, "actNew", "&New", "Create a new file");
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    connect(newAction, &QAction::triggered, this, [this] { m_presenter->NewDocument(); });
    QAction* open = action(file, "actOpen", "&Open...", "Open an existing file");
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(open, &QAction::triggered, this, [this] { m_presenter->OpenDocument(); });
    QAction* save = action(file, "actSave", "&Save", "Save the current file");
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save, &QAction::triggered, this, [this] { m_presenter->SaveDocument(); });
    connect(action(file, "actSaveAs", "Save &As..."), &QAction::triggered, this, [this] {
        m_presenter->SaveDocumentAs();
    });
    file->addSeparator();
    // close leads to closeEvent, so leaving by the menu asks CanClose just as the window's close
    // button does.
    connect(action(file, "actExit", "E&xit"), &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // An action group is exclusive by default: checking one view unchecks the others.
    m_viewActions = new QActionGroup(this);
    for (int index = 0; index < 3; ++index) {
        QAction* item = view->addAction(QString::fromLatin1(kViewNames[index]));
        item->setObjectName(QStringLiteral("actView%1").arg(index));
        item->setCheckable(true);
        item->setData(index);
        m_viewActions->addAction(item);
        // `triggered` follows a click but not setChecked, so UpdateControls can check the item
        // without selecting the view again.
        connect(item, &QAction::triggered, this, [this, index] { m_presenter->SelectView(index); });
    }

    QMenu* connection = menuBar()->addMenu(QStringLiteral("&Connect"));
    // From here on this variable hides the member function `connect`, which is why the calls below
    // are written QObject::connect.
    QAction* connect = action(connection, "actConnect", "Connect...");
    // The tool bar has a button for each, the menu one item that changes.
    QAction* toolConnect = action(nullptr, "tbConnect", "Connect", "Connect to Controller");
    QAction* toolDisconnect =
        action(nullptr, "tbDisconnect", "Disconnect", "Disconnect from device");
    QMenu* transfer = menuBar()->addMenu(QStringLiteral("&Transfer"));
    QAction* from = action(
        transfer, "actFromController", "From Controller", "Upload document from the controller");
    QAction* to =
        action(transfer, "actToController", "To Controller", "Download document to the controller");
    QAction* defaults = action(transfer, "actDefaultUnit", "Default Unit");
    // Disabled until UpdateLinkControls says otherwise; without a link they stay so.
    for (QAction* item : {connect, toolConnect, toolDisconnect, from, to, defaults}) {
        item->setEnabled(false);
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QObject::connect(action(help, "actAbout", "About"),
                     &QAction::triggered,
                     this,
                     &TfrmQVXController::ShowAbout);
    QAction* helpAction = action(help, "actHelp", "Help", "Help");
    QObject::connect(helpAction, &QAction::triggered, this, &TfrmQVXController::ShowHelp);

    QToolBar* tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("tbTools"));
    // The same action objects as in the menu, so icon, hint and enabled state are common to both
    // places.
    for (QAction* item : {newAction, open, save}) {
        tools->addAction(item);
    }
    tools->addSeparator();
    for (QAction* item : {toolConnect, toolDisconnect}) {
        tools->addAction(item);
    }
    tools->addSeparator();
    for (QAction* item : {from, to}) {
        tools->addAction(item);
    }
    tools->addSeparator();
    tools->addAction(helpAction);
}

void TfrmQVXController::ApplyCommandLooks() {
    for (const CommandLook& look : kCommandLooks) {
        QAction* action = Action(QString::fromLatin1(look.action));
        // A row whose action does not exist is passed over, so a wrong name in the table shows as
        // a missing icon, not as a crash.
        if (!action) {
            continue;
        }
        action->setIcon(controls::ThemeIcon(QStringLiteral(":"), QString::fromLatin1(look.icon)));
        if (*look.key) {
            action->setShortcut(QKeySequence(QString::fromLatin1(look.key)));
        }
    }
}

void TfrmQVXController::BuildStatusBar() {
    // "Status" (its text or the last connection error), "Read", "Write", "Progress" and
    // "Connection" with its lamp, in the proportions of their panels.
    // A long error shortened to the panel's room, not widening the window past its screen.
    m_status = new controls::ElidedLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_readCount = new QLabel(QStringLiteral("R : 0"), this);
    m_writeCount = new QLabel(QStringLiteral("W : 0"), this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    m_connection = new QLabel(QStringLiteral("Not connected"), this);
    m_connection->setObjectName(QStringLiteral("Connection"));
    // Room for "Not connected", so that the shorter "Connected" does not narrow the label and
    // shift the panels beside it.
    m_connection->setMinimumWidth(
        m_connection->fontMetrics().horizontalAdvance(QStringLiteral("Not connected")));
    m_lamp = new TConnectionLamp(this);
    m_lamp->setObjectName(QStringLiteral("ledConnectionStatus"));
    // The stretch factors share out the spare width as 5 : 2 : 2 : 6; the connection text and the
    // lamp have none and keep their own width.
    statusBar()->addWidget(m_status, 5);
    statusBar()->addWidget(m_readCount, 2);
    statusBar()->addWidget(m_writeCount, 2);
    statusBar()->addWidget(m_progress, 6);
    statusBar()->addWidget(m_connection);
    statusBar()->addWidget(m_lamp);
}

// Any context but kActive gives the inactive edit, so the result has a meaning for the two state
// contexts alone.
QLineEdit* TfrmQVXController::LCDEdit(ControllerPresenter::Editor context) const {
    return context == ControllerPresenter::kActive ? m_edtActiveLCDText : m_edtInactiveLCDText;
}

// Null when no action has the name. ApplyCommandLooks checks for that; BuildLink and
// UpdateLinkControls count on the names, so an action renamed in BuildMenus must be renamed there
// too.
QAction* TfrmQVXController::Action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

// Queued, so WmRefresh runs from the event loop, after the handler that asked for it has returned.
// With the form as its context, a call still waiting is dropped when the form is destroyed.
void TfrmQVXController::PostRefresh() {
    QMetaObject::invokeMethod(
        this, [this] { m_presenter->WmRefresh(); }, Qt::QueuedConnection);
}

void TfrmQVXController::UpdateControls() {
    // Before the presenter exists there is nothing to show. A nested call, caused by a control
    // changed below, is dropped as well, since the outer one is already writing the controls.
    if (!m_presenter || m_updating) {
        return;
    }
    m_updating = true;
    const ControllerPresenter& state = *m_presenter;
    setWindowTitle(state.Caption());
    const int view = state.View();
    // Any other number leaves the tab and the menu item as they were; it would lie outside the
    // list of actions.
    if (view >= 0 && view < 3) {
        m_tcViews->setCurrentIndex(view);
        // The group lists its actions in the order they were added, so the position is the view's
        // number.
        m_viewActions->actions().at(view)->setChecked(true);
    }
    for (const KeyInfo& info : kKeys) {
        TQvxControllerShape* shape = m_shapes[static_cast<std::size_t>(info.index)];
        shape->setVisible(state.ShapeVisible(info.index));
        shape->SetPenColor(state.ShapeSelected(info.index) ? kSelectedPen : kOtherPen);
    }
    m_imgDialKeys->setVisible(state.DialPictureVisible());

    m_cboKey->clear();
    for (const auto& entry : state.KeyList()) {
        m_cboKey->addItem(entry.text, entry.tag);
    }
    // The list was filled afresh, so the selection is found again by its tag; a tag not in the
    // list gives -1, which shows no entry.
    m_cboKey->setCurrentIndex(m_cboKey->findData(state.SelectedListTag()));
    m_cboKey->setEnabled(state.KeyListEnabled());
    m_lblKey->setEnabled(state.KeyListEnabled());

    // Both dial boxes are refilled just when their entries differ; the selected position is set at
    // each update, as it can change by itself.
    if (Items(*m_cboDialUnitType) != state.DialUnitTypes()) {
        m_cboDialUnitType->clear();
        m_cboDialUnitType->addItems(state.DialUnitTypes());
    }
    m_cboDialUnitType->setCurrentIndex(state.DialUnitTypeIndex());
    if (Items(*m_cboDialUnitId) != state.DialDeviceIds()) {
        m_cboDialUnitId->clear();
        m_cboDialUnitId->addItems(state.DialDeviceIds());
    }
    m_cboDialUnitId->setCurrentIndex(state.DialDeviceIdIndex());
    for (QWidget* dial : std::initializer_list<QWidget*>{
             m_cboDialUnitType, m_cboDialUnitId, m_lblDialUnitType, m_lblDialUnitId}) {
        dial->setEnabled(state.DialBoxesEnabled());
    }

    for (QLineEdit* edit : {m_edtActiveLCDText, m_edtInactiveLCDText}) {
        const auto context = edit == m_edtActiveLCDText ? ControllerPresenter::kActive
                                                        : ControllerPresenter::kInactive;
        // setText moves the cursor to the end, and typing can lead here, so an edit that already
        // shows the text is left alone: typing in the middle of a text goes on where it was.
        if (edit->text() != state.LCDText(context)) {
            edit->setText(state.LCDText(context));
        }
        edit->setEnabled(state.LCDTextEnabled(context));
    }
    // setPlainText would throw away the pane's selection and scroll position, so it too waits for
    // a different text.
    if (m_txtCommandDescription->toPlainText() != state.CommandDescription()) {
        m_txtCommandDescription->setPlainText(state.CommandDescription());
    }
    if (m_txtArgumentDescription->toPlainText() != state.ArgumentDescription()) {
        m_txtArgumentDescription->setPlainText(state.ArgumentDescription());
    }
    // With a link its rule for Apply counts, the same as in UpdateLinkControls, so the two updates
    // do not undo each other.
    m_btnApply->setEnabled(m_link ? m_link->ApplyEnabled() : state.ApplyEnabled());
    m_updating = false;
}

// Watches the four rows and the two LCD edits, on which the form installed itself as a filter. It
// acts beside the controls' own handling: the event is passed on through the base class, not
// consumed.
bool TfrmQVXController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        for (const auto& editor : m_editors) {
            if (watched == &editor->Control()) {
                FitRow(editor->Control(), m_dictionaries[0].Get());
            }
        }
        if (watched == m_edtActiveLCDText || watched == m_edtInactiveLCDText) {
            FitLCDEdit(*static_cast<QLineEdit*>(watched));
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // While the user types, SetLCDEditText passes each change to the presenter; leaving the
        // edit is what stores the text.
        if (watched == m_edtActiveLCDText) {
            m_presenter->StoreActiveLCDText();
        } else if (watched == m_edtInactiveLCDText) {
            m_presenter->StoreInactiveLCDText();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmQVXController::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the window open, with everything in it as it was.
    if (!m_presenter->CanClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrmQVXController::ShowAbout() {
    shell::AboutCard card{QStringLiteral("About Pannora"),
                          Picture(QStringLiteral(":/pannora/about.svg"), QSize(320, 120)),
                          {{shell::ProgramVersionText(), shell::AboutLine::Style::Bold}},
                          QString()};
    // show does not wait for the dialog to close, so the dialog must outlive this function: it is
    // made with new and has the form as its parent.
    auto* about = new shell::TfrmAbout(card, {}, this);
    about->setObjectName(QStringLiteral("frmAbout"));
    about->show();
}

void TfrmQVXController::ShowHelp() {
    // The order counts: openHelp is called just when the file was found and an opener was given,
    // and the message below follows when it returns false.
    if (!m_helpInstalled || !m_deps.openHelp || m_deps.openHelp(m_deps.helpFile)) {
        return;
    }
    m_deps.prompter.MessageForm(
        QStringLiteral("The help page cannot be shown: no web browser was found to open\n\r") +
            QString::fromStdString(m_deps.helpFile.string()),
        QString(),
        controls::kMbOk | controls::kMbIconWarning,
        true);
}

// showNormal brings back a minimised window, raise puts it above the others, and activateWindow
// asks for the keyboard focus.
void TfrmQVXController::ComeForward() {
    showNormal();
    raise();
    activateWindow();
}

// Goes by the check made in the constructor. ShowHelp returns silently in the same case, so this
// is where the user learns that the help file is missing.
void TfrmQVXController::StartWarnings() {
    if (!m_helpInstalled) {
        m_deps.prompter.MessageForm(
            QStringLiteral("Html Help is not installed"), QString(), controls::kMbOk, true);
    }
}

}  // namespace keypad
