/*
 * Edits the commands and labels behind the controls of two web pages, a dialer and a fader
 * console, and stores them through the site's web designer. Opening a tab fetches its page
 * modifier, and selecting a control sets up four command editors for its kind and loads its stored
 * keys into them. Apply and Clear copy the editors into the page model and write from there. The
 * editors' dirty marks are the shared record of unsaved work: they drive the Apply button and the
 * save question. A control is identified by page and index, and the tables, buttons and combo
 * boxes must agree on that numbering.
 */
#include "console/tools/web_builder.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QToolButton>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/system_settings.h"

namespace tools {

namespace {

constexpr int kDialerPicture = 243;
constexpr int kFaderPicture = 234;
constexpr int kFaderGroups = 8;
// Eight fader groups of three controls take indexes 0 to 23, so the user buttons start at 24.
// Changing the number of groups or of items in a group moves this value too.
constexpr int kFirstUserButton = 24;
constexpr int kNoCommandSetKind = kKindNone;
const char* const kNoneCommand = "<NONE>";

// The picture of each control's button and where it stands on its page.
struct ButtonPlace {
    int picture;
    QRect place;
};

constexpr ButtonPlace kDialerButtons[] = {
    {235, {40, 50, 64, 32}},    // line 1
    {236, {118, 50, 64, 32}},   // line 2
    {237, {196, 50, 64, 32}},   // user key
    {238, {40, 170, 64, 32}},   // volume down
    {239, {118, 170, 64, 32}},  // volume up
    {240, {196, 170, 64, 32}},  // mute
};

// Gain, mute and meter inside a group's square; the user buttons along the bottom.
constexpr int kFaderItemPictures[] = {241, 242, 244};
constexpr int kUserPictures[] = {245, 246, 247, 248};

struct SetupRow {
    int kind;
    LONG productLine;
    bool pressEnabled;
    int useAnyDid;  // -1 unchanged
    LONG style;
    int commandSet;
};

// One row for each control kind, telling how the editors are set up. The kKindNone row must stay
// last, because SetupOf falls back to the last row for a kind that is not listed.
constexpr SetupRow kSetup[] = {
    {kKindLine, kProdLineTelcoDovrance, true, 0, 2, cmdSetWBTelcoEnable_ID},
    {kKindFaderMute, kProdLineDovrance, true, 1, 0, cmdSetWBTelcoMute_ID},
    {kKindVolume, kProdLineDovrance, true, 1, 0, cmdSetWBTelcoVolume_ID},
    {kKindUserButton, kProdLineDovrance, true, 1, 0, cmdSetWBUserKey_ID},
    {kKindFaderGain, kProdLineDovrance, true, 1, 0, cmdSetWBGain_ID},
    {kKindMeter, kProdLineDovrance, true, 1, 0, cmdSetWBMeter_ID},
    {kKindDialerMute, kProdLineDovrance, true, 1, 0, cmdSetWBTelcoMute_ID},
    {kKindDialerUserKey, kProdLineDovrance, true, 1, 0, cmdSetWBDialer_ID},
    {kKindNone, kProdLineDovrance, false, -1, 0, cmdSetNone_ID},
};

const SetupRow& SetupOf(int kind) {
    for (const SetupRow& row : kSetup) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kSetup[std::size(kSetup) - 1];
}

constexpr int kMemoLength = 255;

// Longer text is cut to its first 255 characters.
void ShowMemo(QPlainTextEdit& memo, const QString& text) {
    memo.setPlainText(text.left(kMemoLength));
}

}  // namespace

// What the form shows for one control besides its keys.
struct WebControlView {
    const WebControl* control;
    QString nameCaption;  // empty: no name
    QString title;
    QString hint;
};

namespace {

const QString kLineHint = QStringLiteral("Select the line to configure.");
const QString kUserHint = QStringLiteral("Select the Command for this User button");
const QString kMuteHint = QStringLiteral("Select the Command for this Mute button");

std::vector<WebControlView> MakeDialerViews() {
    const auto c = DialerControls();
    const QString line = QStringLiteral("Line Name");
    const QString volumeHint = QStringLiteral("Select the Command for this Volume button");
    return {
        {&c[0], line, QStringLiteral("Telco Line 1"), kLineHint},
        {&c[1], line, QStringLiteral("Telco Line 2"), kLineHint},
        {&c[2], QStringLiteral("Button Name"), QStringLiteral("User Defined Button"), kUserHint},
        {&c[3], {}, QStringLiteral("Volume"), volumeHint},
        {&c[4], {}, QStringLiteral("Volume"), volumeHint},
        {&c[5], {}, QStringLiteral("Mute"), kMuteHint},
    };
}

// The position in this list is the control's index: group n takes 3 * (n - 1) and the two after
// it, so the mute of group 3 is 7, and user button 2 is 24 + 2 - 1 = 25. BuildFaderPage adds its
// buttons in the same order.
std::vector<WebControlView> MakeFaderViews() {
    const auto c = FaderControls();
    const QString group = QStringLiteral("Command Group Name");
    std::vector<WebControlView> views;
    for (int n = 1; n <= kFaderGroups; ++n) {
        const std::size_t first = static_cast<std::size_t>(3 * (n - 1));
        views.push_back({&c[first],
                         group,
                         n == 1 ? QStringLiteral("Fader 1") : QStringLiteral("Fader"),
                         QStringLiteral("Select the Command for this Fader")});
        views.push_back({&c[first + 1], group, QStringLiteral("Mute"), kMuteHint});
        views.push_back({&c[first + 2],
                         group,
                         QStringLiteral("Meter"),
                         QStringLiteral("Select the Command for this Meter")});
    }
    for (int n = 1; n <= 4; ++n) {
        views.push_back({&c[static_cast<std::size_t>(kFirstUserButton + n - 1)],
                         QStringLiteral("Button Name"),
                         QStringLiteral("User Defined Button %1").arg(n),
                         kUserHint});
    }
    return views;
}

// Both lists are built on the first call and then kept, so references to their entries stay valid.
const std::vector<WebControlView>& Views(int page) {
    static const std::vector<WebControlView> dialer = MakeDialerViews();
    static const std::vector<WebControlView> fader = MakeFaderViews();
    return page == 0 ? dialer : fader;
}

}  // namespace

// A failure to create the dictionary or to get the designer leaves the constructor by exception,
// so no half-built form reaches the caller. The steps after that depend on their order: widgets
// first, then the rules and callbacks that use the editors, then dictionaries and set-up, and the
// tab signal last.
TfrmQVXWebBuilder::TfrmQVXWebBuilder(shell::ConsoleContext& context,
                                     IQVXSite& site,
                                     LinkedEditorRules::NameLookup lookup,
                                     QWidget* owner)
    : TfrmBasePopup(context.SystemSettings().UserInterface(), owner), m_context(context) {
    setWindowTitle(QStringLiteral("Web Builder"));
    shell::Check(context.service.Activator().CreateInstance(
        CLSID_kwQVXDictionary, &m_dictionary, CLSCTX_LOCAL_SERVER));
    com::ComPtr<IDispatch> designer;
    shell::Check(site.get_QVXWebDesigner(designer.ReleaseAndGetAddressOf()));
    m_designer = designer.As<IQVXWebDesigner>();
    if (!m_designer) {
        throw shell::ServiceError(E_NOINTERFACE, QStringLiteral("No valid object."));
    }
    m_model = std::make_unique<WebPageModel>(*m_dictionary);

    resize(800, 660);
    sPageWebBuilder = new QTabWidget(this);
    sPageWebBuilder->setGeometry(8, 8, 784, 300);
    const QString form =
        shell::ColorFromBgr(context.SystemSettings().UserInterface().FormColor).name();
    sPageWebBuilder->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: %1; padding: 4px 12px; }").arg(form));
    auto* dialer = new QWidget;
    auto* fader = new QWidget;
    BuildDialerPage(*dialer);
    BuildFaderPage(*fader);
    sPageWebBuilder->addTab(dialer, QStringLiteral("User Console"));
    sPageWebBuilder->addTab(fader, QStringLiteral("Control Console"));
    BuildCommandGroup();

    // The rules hold references to the four editors, so BuildCommandGroup must have made them by
    // now.
    m_rules = std::make_unique<LinkedEditorRules>(
        LinkedEditorRules::Editors{*m_editors[0], *m_editors[1], *m_editors[2], *m_editors[3]},
        std::move(lookup),
        [this](const std::function<void()>& body) { shell::Guarded(m_context.prompter, body); });
    m_rules->Connect();
    for (cmdedit::TvnSingleCommandEditor* editor : m_editors) {
        editor->OnCeEditorDirty = [this](bool) {
            // Loading a control changes the editors too; while m_updating is set, those changes
            // leave the Apply button alone, and SelectControl or DesignerChanged refreshes it once
            // at the end.
            if (!m_updating) {
                UpdateApply();
            }
        };
    }
    // Just the press editor feeds the two description boxes, so they describe the press command
    // and not the release or status commands.
    m_editors[0]->OnCommandDescription = [this](const QString& text) {
        ShowMemo(*txtCommandDescription, text);
    };
    m_editors[0]->OnArgumentDescription = [this](const QString& text) {
        ShowMemo(*txtArgumentDescription,
                 ControlKind() == kKindLine ? QStringLiteral("Not valid.") : text);
    };
    // Every editor has its dictionary before any is set up: the press editor's first populate
    // already runs the rules, which load command sets into the other three.
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        shell::Guarded(context.prompter, [&] {
            com::ComPtr<ICmdDictionary> dictionary = cmdedit::CreateCmdDictionary();
            m_editors[i]->SetCEDictionary(dictionary.Get());
            // Stored only after the editor has accepted the dictionary. An empty entry therefore
            // marks an editor that later set-up must skip, while the other editors go on working.
            m_editorDictionaries[i] = dictionary;
        });
    }
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        if (m_editorDictionaries[i]) {
            shell::Guarded(context.prompter, [&] {
                m_editors[i]->SetCurrentProductLine(kProdLineDovrance);
                m_editors[i]->SetUseLocal(false);
                m_editors[i]->SetCurrentUnitType(5);
            });
        }
    }
    shell::Guarded(context.prompter, [&] { SelectControlKind(kNoCommandSetKind); });
    // setChecked does not emit clicked, so this marks the first button without running
    // SelectControl; the control is loaded when the form is shown.
    m_buttons[0][0]->setChecked(true);

    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd ord) { DesignerChanged(ord); });
    m_listener.ConnectTo(site);
    m_listener.Clear();
    m_listener.AddDataFilterS(
        static_cast<eObjectType>(-1), 255, grp_W, 255, 255, PRP_ALL, QStringLiteral("Web: TWEB"));

    // Connected after the tabs were added, because QTabWidget emits currentChanged when it gets
    // its first tab, and OpenPage needs the finished form. The save question comes before
    // OpenPage, which replaces the page modifier: a later answer would write the old control's
    // keys to the new page.
    connect(sPageWebBuilder, &QTabWidget::currentChanged, this, [this](int index) {
        AskSaveChanges();
        shell::Guarded(m_context.prompter, [&] { OpenPage(index); });
    });
}

// The editors are child widgets, which Qt deletes in the base destructor after this class's
// members are gone. Clearing their callbacks first keeps them from reaching the destroyed rules or
// the form.
TfrmQVXWebBuilder::~TfrmQVXWebBuilder() {
    m_listener.Disconnect();
    m_pageModifier = nullptr;
    for (cmdedit::TvnSingleCommandEditor* editor : m_editors) {
        editor->OnCeEndPopulateCmdEditor = nullptr;
        editor->OnCeSetArgCmdEditor = nullptr;
        editor->OnCeEditorDirty = nullptr;
        editor->OnCommandDescription = nullptr;
        editor->OnArgumentDescription = nullptr;
    }
}

// The index serves as the button group id, as the key into the view table for the hint, and
// through push_back as the position ControlButton looks up. Buttons must therefore be added in
// index order from 0 on each page. Without picture resources the button works but has no icon.
QAbstractButton* TfrmQVXWebBuilder::AddButton(
    QWidget& parent, QButtonGroup& group, int picture, const QRect& place, int page, int index) {
    auto* button = new QToolButton(&parent);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setGeometry(place);
    if (m_context.dllRes) {
        const QPixmap pixmap = m_context.dllRes->LoadBitmap(picture);
        button->setIcon(QIcon(pixmap));
        button->setIconSize(place.size() - QSize(6, 6));
    }
    button->setToolTip(View(page, index).hint);
    group.addButton(button, index);
    connect(
        button, &QToolButton::clicked, this, [this, page, index] { SelectControl(page, index); });
    m_buttons[static_cast<std::size_t>(page)].push_back(button);
    return button;
}

void TfrmQVXWebBuilder::BuildDialerPage(QWidget& page) {
    auto* picture = new QLabel(&page);
    picture->setGeometry(8, 8, 300, 250);
    picture->setScaledContents(true);
    if (m_context.dllRes) {
        picture->setPixmap(m_context.dllRes->LoadBitmap(kDialerPicture));
    }
    picture->setObjectName(QStringLiteral("imgDialer"));
    m_buttonGroups[0] = new QButtonGroup(this);
    m_buttonGroups[0]->setExclusive(true);
    for (int i = 0; i < static_cast<int>(std::size(kDialerButtons)); ++i) {
        const ButtonPlace& place = kDialerButtons[i];
        AddButton(page, *m_buttonGroups[0], place.picture, place.place.translated(8, 8), 0, i);
    }
    cmbDialer = new QComboBox(&page);
    cmbDialer->setGeometry(330, 20, 180, 24);
    // The order of the entries is the control index that the handler passes to SelectControl.
    cmbDialer->addItems({QStringLiteral("Line 1"),
                         QStringLiteral("Line 2"),
                         QStringLiteral("User"),
                         QStringLiteral("Volume Down"),
                         QStringLiteral("Volume Up"),
                         QStringLiteral("Mute")});
    cmbDialer->setToolTip(QStringLiteral("Select the line to configure"));
    // Qt emits activated for a choice by the user only, so the setCurrentIndex call in
    // SelectControl does not come back here.
    connect(cmbDialer, &QComboBox::activated, this, [this](int index) { SelectControl(0, index); });
}

void TfrmQVXWebBuilder::BuildFaderPage(QWidget& page) {
    auto* panel = new QFrame(&page);
    panel->setObjectName(QStringLiteral("pnlWebLayout"));
    panel->setGeometry(4, 4, 770, 230);
    panel->setFrameShape(QFrame::Box);
    if (m_context.dllRes) {
        auto* backdrop = new QLabel(panel);
        backdrop->setGeometry(panel->rect());
        backdrop->setScaledContents(true);
        backdrop->setPixmap(m_context.dllRes->LoadBitmap(kFaderPicture));
    }
    auto* caption = new QLabel(QStringLiteral("  Web Page Layout"), panel);
    caption->setGeometry(4, 2, 200, 18);
    m_buttonGroups[1] = new QButtonGroup(this);
    m_buttonGroups[1]->setExclusive(true);
    const std::uint32_t panelColor = m_context.SystemSettings().UserInterface().PanelColor;
    for (int n = 0; n < kFaderGroups; ++n) {
        auto* shape = new QFrame(panel);
        shape->setObjectName(QStringLiteral("Shape%1").arg(n + 1));
        // The groups are 88 wide and 94 apart, which leaves a gap of 6. The last one runs from 8 +
        // 7 * 94 = 666 to 754 and so fits the panel's 770.
        shape->setGeometry(8 + n * 94, 22, 88, 150);
        shape->setFrameShape(QFrame::Box);
        shell::SetFormColor(*shape, panelColor);
        auto* label = new QLabel(QStringLiteral("Group %1").arg(n + 1), shape);
        label->setGeometry(4, 2, 80, 16);
        for (int item = 0; item < 3; ++item) {
            AddButton(*shape,
                      *m_buttonGroups[1],
                      kFaderItemPictures[item],
                      QRect(12, 20 + item * 42, 64, 38),
                      1,
                      3 * n + item);
        }
    }
    for (int n = 0; n < 4; ++n) {
        AddButton(*panel,
                  *m_buttonGroups[1],
                  kUserPictures[n],
                  QRect(8 + n * 94, 180, 88, 40),
                  1,
                  kFirstUserButton + n);
    }
    cmbGroupSelect = new QComboBox(&page);
    cmbGroupSelect->setGeometry(8, 242, 180, 24);
    for (int n = 1; n <= kFaderGroups; ++n) {
        cmbGroupSelect->addItem(QStringLiteral("Fader Group %1").arg(n));
    }
    for (int n = 1; n <= 4; ++n) {
        cmbGroupSelect->addItem(QStringLiteral("User Button %1").arg(n));
    }
    cmbGroupSelect->setToolTip(QStringLiteral("Select the Group or User Button"));
    cmbFaderItemSelect = new QComboBox(&page);
    cmbFaderItemSelect->setGeometry(200, 242, 120, 24);
    cmbFaderItemSelect->addItems(
        {QStringLiteral("Gain"), QStringLiteral("Mute"), QStringLiteral("Meter")});
    cmbFaderItemSelect->setToolTip(QStringLiteral("Select the item to configure"));
    // Turns the two combo boxes into one control index. Fader Group 6 with Mute is 3 * 5 + 1 = 16.
    // Entries from 8 on are user buttons, which have no items: User Button 2 is entry 9 and gives
    // 24 + 9 - 8 = 25.
    const auto comboChanged = [this] {
        const int group = cmbGroupSelect->currentIndex();
        if (group >= kFaderGroups) {
            cmbFaderItemSelect->setVisible(false);
            SelectControl(1, kFirstUserButton + group - kFaderGroups);
            return;
        }
        cmbFaderItemSelect->setVisible(true);
        const int item = cmbFaderItemSelect->currentIndex();
        if (group >= 0 && item >= 0) {
            SelectControl(1, 3 * group + item);
        }
    };
    connect(cmbGroupSelect, &QComboBox::activated, this, comboChanged);
    connect(cmbFaderItemSelect, &QComboBox::activated, this, comboChanged);
}

// The order of the captions fixes what each slot means: 0 press, 1 release, 2 active state, 3
// inactive state. ReadEditors and LoadControl use the same slot numbers for the model and the
// stored keys.
void TfrmQVXWebBuilder::BuildCommandGroup() {
    const std::uint32_t panelColor = m_context.SystemSettings().UserInterface().PanelColor;
    gbpCommandEdit = new QGroupBox(this);
    gbpCommandEdit->setGeometry(8, 314, 784, 250);
    shell::SetFormColor(*gbpCommandEdit, panelColor);
    lblHint = new QLabel(gbpCommandEdit);
    lblHint->setGeometry(8, 18, 600, 16);
    cmdedit::FieldSettings settings;
    settings.marginTop = 22;
    settings.marginLeft = 0;
    settings.widthLabels = 0;
    settings.widthUnitType = 140;
    settings.widthDeviceId = 60;
    settings.widthArgument = 65;
    const char* const captions[] = {"Press", "Release", "Active State", "Inactive State"};
    for (int i = 0; i < kSlotCount; ++i) {
        // Rows start at 38, 90, 142 and 194. Each editor is 52 high, the same as the row distance,
        // so the last ends at 242 inside the 250 high box.
        const int top = 38 + i * 52;
        if (i == 0 || i == 2) {
            auto* heading = new QLabel(
                i == 0 ? QStringLiteral("Command:") : QStringLiteral("Status:"), gbpCommandEdit);
            heading->setGeometry(8, top, 70, 16);
        }
        auto* label = new QLabel(QString::fromLatin1(captions[i]), gbpCommandEdit);
        label->setGeometry(8, top + 18, 90, 16);
        auto* editor = new cmdedit::TvnSingleCommandEditor(
            m_policy,
            m_context.prompter,
            m_context.timers,
            [this](const std::function<void()>& body) { shell::Guarded(m_context.prompter, body); },
            gbpCommandEdit);
        editor->setGeometry(100, top - 4, 676, 52);
        editor->SetSettings(settings);
        editor->setToolTipDuration(-1);
        m_editors[static_cast<std::size_t>(i)] = editor;
    }
    auto* help = new QGroupBox(this);
    help->setGeometry(8, 568, 480, 88);
    shell::SetFormColor(*help, panelColor);
    auto* commandCaption = new QLabel(QStringLiteral("Command Description"), help);
    commandCaption->setGeometry(8, 4, 230, 16);
    txtCommandDescription = new QPlainTextEdit(help);
    txtCommandDescription->setGeometry(8, 22, 230, 60);
    txtCommandDescription->setReadOnly(true);
    auto* argumentCaption = new QLabel(QStringLiteral("Argument Description"), help);
    argumentCaption->setGeometry(244, 4, 230, 16);
    txtArgumentDescription = new QPlainTextEdit(help);
    txtArgumentDescription->setGeometry(244, 22, 230, 60);
    txtArgumentDescription->setReadOnly(true);

    auto* nameGroup = new QGroupBox(this);
    nameGroup->setObjectName(QStringLiteral("GroupBox1"));
    nameGroup->setGeometry(494, 568, 190, 88);
    shell::SetFormColor(*nameGroup, panelColor);
    lblControlName = new QLabel(nameGroup);
    lblControlName->setGeometry(8, 8, 174, 16);
    edtControlName = new QLineEdit(nameGroup);
    edtControlName->setGeometry(8, 28, 174, 24);
    edtControlName->setMaxLength(16);
    // The filter reports when the name field loses the focus, so that eventFilter can store the
    // name then.
    edtControlName->installEventFilter(this);
    // The name has no dirty mark of its own; marking the editors makes a typed name count as
    // unsaved. textEdited is not emitted for setText, so loading a name does not mark anything.
    connect(edtControlName, &QLineEdit::textEdited, this, [this] {
        MarkEditors(true);
        UpdateApply();
    });

    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setGeometry(692, 572, 100, 24);
    cmdApply->setToolTip(QStringLiteral("Apply changes from below to this function."));
    cmdApply->setEnabled(false);
    cmdClear = new QPushButton(QStringLiteral("&Clear"), this);
    cmdClear->setGeometry(692, 600, 100, 24);
    cmdClear->setToolTip(QStringLiteral("Clear the Command associated with this function."));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(692, 628, 100, 24);
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApplyClick(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClearClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

// The checked access throws for an index outside the table, and also for -1, which becomes a huge
// unsigned value.
const WebControlView& TfrmQVXWebBuilder::View(int page, int index) const {
    return Views(page).at(static_cast<std::size_t>(index));
}

QAbstractButton& TfrmQVXWebBuilder::ControlButton(int page, int index) {
    return *m_buttons.at(static_cast<std::size_t>(page)).at(static_cast<std::size_t>(index));
}

void TfrmQVXWebBuilder::showEvent(QShowEvent* event) {
    TfrmBasePopup::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window. Opening the page again then would throw away the edit in progress.
    if (event->spontaneous()) {
        return;
    }
    m_context.CurrentHelpContext = kHelpContext;
    // Marks left by the set-up are cleared before OpenPage, as SelectControl would otherwise ask
    // to save changes nobody made.
    MarkEditors(false);
    shell::Guarded(m_context.prompter, [&] { OpenPage(sPageWebBuilder->currentIndex()); });
}

// The question offers only yes and no, so closing cannot be cancelled: the event is accepted
// whatever the answer.
void TfrmQVXWebBuilder::closeEvent(QCloseEvent* event) {
    AskSaveChanges();
    event->accept();
    TfrmBasePopup::closeEvent(event);
}

// The event goes on to the base class after the name is handled, so the field still gets its
// normal focus processing.
bool TfrmQVXWebBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtControlName && event->type() == QEvent::FocusOut) {
        edtControlNameExit();
    }
    return TfrmBasePopup::eventFilter(watched, event);
}

// Fetches the page's modifier by name, or creates and names the page if there is none, and then
// starts at its first control. It does not ask about unsaved edits before it switches the
// modifier; the caller must have done that.
void TfrmQVXWebBuilder::OpenPage(int page) {
    m_page = page;
    const QString name = QString::fromLatin1(page == 0 ? kDialerPage : kFaderPage);
    com::ComPtr<IQVXPageModifier> modifier;
    const HRESULT found = shell::Check(
        m_designer->get_GetPageModifier(name.toStdU16String(), modifier.ReleaseAndGetAddressOf()));
    // Both conditions count: a success code other than S_OK, or a null modifier, means that the
    // page has to be created.
    if (found != S_OK || !modifier) {
        shell::Check(m_designer->get_CreatePageModifier(name.toStdU16String(),
                                                        modifier.ReleaseAndGetAddressOf()));
        shell::Check(modifier->put_PageName(name.toStdU16String()));
    }
    m_pageModifier = modifier;
    cmbDialer->setVisible(page == 0);
    if (page == 1) {
        cmbFaderItemSelect->setVisible(true);
    }
    SelectControl(page, 0);
}

// The common path for button clicks, combo boxes and page changes. It settles unsaved edits while
// m_control still names the old control, then brings the widgets into line with the new one and
// loads it. The dirty marks are cleared at the end, since filling the editors is not an edit by
// the user.
void TfrmQVXWebBuilder::SelectControl(int page, int index) {
    AskSaveChanges();
    const WebControlView& view = View(page, index);
    m_updating = true;
    m_control = view.control;
    m_index = index;
    const bool named = !view.nameCaption.isEmpty();
    lblControlName->setEnabled(named);
    // Set before LoadControl, which reads this enabled state to decide whether the control has a
    // name to load.
    edtControlName->setEnabled(named);
    if (named) {
        lblControlName->setText(view.nameCaption);
    } else {
        edtControlName->clear();
    }
    if (page == 0) {
        cmbDialer->setCurrentIndex(index);
    } else if (index < kFirstUserButton) {
        // Reverses the index arithmetic of the combo boxes: 16 gives group entry 5, Fader Group 6,
        // and item 1, Mute. In the other branch 26 gives entry 8 + 26 - 24 = 10, User Button 3.
        cmbGroupSelect->setCurrentIndex(index / 3);
        cmbFaderItemSelect->setCurrentIndex(index % 3);
        cmbFaderItemSelect->setVisible(true);
    } else {
        cmbGroupSelect->setCurrentIndex(kFaderGroups + index - kFirstUserButton);
        cmbFaderItemSelect->setVisible(false);
    }
    // Needed when the choice came from a combo box or a page change; after a click the button is
    // already checked.
    ControlButton(page, index).setChecked(true);
    shell::Guarded(m_context.prompter, [&] {
        // The kind must come first: it resets the press command to <NONE> and loads the command
        // set, which would wipe out a command loaded before it.
        SelectControlKind(view.control->controlKind);
        LoadControl();
    });
    gbpCommandEdit->setTitle(QStringLiteral("Command Associated with Function '") + view.title +
                             QStringLiteral("'"));
    lblHint->setText(view.hint);
    edtControlName->setToolTip(QStringLiteral("Edit the Label for this ") + view.title);
    m_updating = false;
    MarkEditors(false);
    UpdateApply();
}

void TfrmQVXWebBuilder::SelectControlKind(int kind) {
    // The rules learn the kind first, because the set-up below populates the press editor, and
    // that runs the rules.
    m_rules->SetControlKind(kind);
    m_editors[0]->SetCurrentCmd(QString::fromLatin1(kNoneCommand));
    SetupEditorsForKind(kind);
    if (kind == kKindLine) {
        ShowMemo(*txtArgumentDescription, QStringLiteral("Not valid."));
    }
}

// Sets product line and style on all usable editors before the press editor loads its command set.
// That load runs the rules, which fill the other three editors, so those must already be
// configured.
void TfrmQVXWebBuilder::SetupEditorsForKind(int kind) {
    const SetupRow& row = SetupOf(kind);
    // An editor whose dictionary could not be set stays without product line and unit type.
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        if (m_editorDictionaries[i]) {
            m_editors[i]->SetCurrentProductLine(row.productLine);
            m_editors[i]->SetCommandStyle(row.style);
        }
    }
    cmdedit::TvnSingleCommandEditor& press = *m_editors[0];
    if (!m_editorDictionaries[0]) {
        return;
    }
    press.SetEditorEnabled(row.pressEnabled);
    // A row with -1 leaves the press editor's setting as the previous control left it.
    if (row.useAnyDid >= 0) {
        press.SetUseAnyDID(row.useAnyDid == 1);
    }
    press.LoadCmdSet(row.commandSet);
}

void TfrmQVXWebBuilder::LoadControl() {
    if (!m_pageModifier || !m_control) {
        return;
    }
    IQVXPageModifier& page = *m_pageModifier;
    if (!edtControlName->isEnabled()) {
        edtControlName->clear();
    } else {
        edtControlName->setText(
            WebPageModel::KeyValue(page, QString::fromLatin1(m_control->nameKey)));
    }
    const auto keys = WebPageModel::CommandKeys(QString::fromLatin1(m_control->commandKey));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const QString stored = WebPageModel::KeyValue(page, keys[static_cast<std::size_t>(slot)]);
        // When the model gives no line for a slot, that editor keeps what SelectControlKind put
        // there.
        if (const auto line = m_model->ParseStoredCommand(slot, stored, m_control->storageKind)) {
            Editor(slot).SetCmdString(*line);
        }
    }
}

// Copies the four editors into the model without storing anything. WriteControl takes its values
// from the model, so it must follow this call or it would write older values.
void TfrmQVXWebBuilder::ReadEditors() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        cmdedit::TvnSingleCommandEditor& editor = Editor(slot);
        m_model->ReadEditor(slot,
                            {static_cast<int>(editor.CurrentUnitType()),
                             editor.CurrentDID(),
                             editor.CurrentCmd(),
                             editor.CurrentGroup(),
                             editor.CurrentChannel(),
                             editor.Arg0(),
                             editor.Arg1()},
                            m_control->storageKind);
    }
}

// Writes the model's values for this kind of control and the name field's text to the page. A
// ServiceError is reported here and gives false; other exceptions pass on to the caller's Guarded.
bool TfrmQVXWebBuilder::WriteControl() {
    const auto values = m_model->ControlValues(m_control->controlKind);
    try {
        WebPageModel::WriteControl(*m_pageModifier,
                                   *m_designer,
                                   QString::fromLatin1(m_control->commandKey),
                                   QString::fromLatin1(m_control->nameKey),
                                   values,
                                   edtControlName->text());
    } catch (const shell::ServiceError&) {
        m_context.prompter.MessageForm(
            QStringLiteral("Exception!, The Command has not been saved to the unit."),
            QStringLiteral("Confirm"),
            shell::kMbOk,
            true);
        // The edit stays pending, so the next change of control still offers to save it.
        MarkEditors(true);
        UpdateApply();
        return false;
    }
    MarkEditors(false);
    UpdateApply();
    return true;
}

void TfrmQVXWebBuilder::cmdApplyClick() {
    if (!m_control || !m_pageModifier) {
        return;
    }
    shell::Guarded(m_context.prompter, [&] {
        ReadEditors();
        WriteControl();
    });
}

// Clears and stores in one step, without waiting for Apply. Only the press editor is set to the
// line for an empty command; all four editors are then read back and written.
void TfrmQVXWebBuilder::cmdClearClick() {
    if (!m_control || !m_pageModifier) {
        return;
    }
    shell::Guarded(m_context.prompter, [&] {
        m_model->SetCurrentText({});
        if (const auto line = m_model->ParseStoredCommand(0, {}, m_control->storageKind)) {
            m_editors[0]->SetCmdString(*line);
        }
        // A fader group's gain, mute and meter share the group's name: clearing one keeps it.
        const bool sharedName = m_page == 1 && m_index < kFirstUserButton;
        if (!sharedName) {
            edtControlName->clear();
        }
        ReadEditors();
        WriteControl();
    });
}

// Stores a name as soon as the field is left, while the commands wait for Apply; the marks stay
// set for them. An empty name is not stored here and reaches the page only with the next Apply.
void TfrmQVXWebBuilder::edtControlNameExit() {
    if (!m_control || !m_pageModifier || !edtControlName->isEnabled()) {
        return;
    }
    MarkEditors(true);
    UpdateApply();
    const QString name = edtControlName->text();
    if (name.isEmpty()) {
        return;
    }
    shell::Guarded(m_context.prompter, [&] {
        shell::Check(m_pageModifier->put_KeyValue(
            QString::fromLatin1(m_control->nameKey).toStdU16String(), name.toStdU16String()));
        shell::Check(m_designer->CommitPageModifier(m_pageModifier.Get()));
    });
}

// Does nothing before the first control is selected. Yes takes the same path as the Apply button;
// no only drops the marks, and the edited text stays in the editors until something else is
// loaded.
void TfrmQVXWebBuilder::AskSaveChanges() {
    if (!m_control || !AnyEditorDirty()) {
        return;
    }
    const int answer =
        m_context.prompter.MessageForm(QStringLiteral("Save changes to the Command?"),
                                       QStringLiteral("Confirm"),
                                       shell::kMbIconQuestion | shell::kMbYesNo,
                                       true);
    if (answer == shell::kIdYes) {
        cmdApplyClick();
    } else {
        MarkEditors(false);
    }
}

bool TfrmQVXWebBuilder::AnyEditorDirty() {
    bool dirty = false;
    for (cmdedit::TvnSingleCommandEditor* editor : m_editors) {
        // Each editor is asked under its own guard, so one that fails counts as not dirty and the
        // others are still asked.
        shell::Guarded(m_context.prompter, [&] { dirty = dirty || editor->EditorDirty(); });
    }
    return dirty;
}

void TfrmQVXWebBuilder::MarkEditors(bool dirty) {
    for (cmdedit::TvnSingleCommandEditor* editor : m_editors) {
        shell::Guarded(m_context.prompter, [&] { editor->SetEditorDirty(dirty); });
    }
}

void TfrmQVXWebBuilder::UpdateApply() {
    cmdApply->setEnabled(AnyEditorDirty());
}

// Sets up the editors again for the current kind after a change in the designer. The control's
// stored keys are not read again, and the marks noted beforehand are put back on the slots that
// had them.
void TfrmQVXWebBuilder::DesignerChanged(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL) {
        return;
    }
    // Reloading the press editor's set clears its dirty mark; a pending edit must stay pending.
    std::array<bool, kSlotCount> dirty{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        shell::Guarded(m_context.prompter,
                       [&] { dirty[static_cast<std::size_t>(slot)] = Editor(slot).EditorDirty(); });
    }
    // The old value is restored rather than set to false, so a notice that arrives while
    // SelectControl is loading does not end its update early.
    const bool wasUpdating = std::exchange(m_updating, true);
    shell::Guarded(m_context.prompter, [&] {
        SetupEditorsForKind(ControlKind());
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (dirty[static_cast<std::size_t>(slot)]) {
                Editor(slot).SetEditorDirty(true);
            }
        }
    });
    m_updating = wasUpdating;
    UpdateApply();
}

namespace {

// Keeps the one web builder there may be, and forgets it when it is freed.
class WebBuilderEntry {
  public:
    explicit WebBuilderEntry(shell::TfrmMain& window) : m_window(window) {}

    // Creates the form on first use and reuses it while it exists. If the constructor throws,
    // m_form stays null and nothing is opened.
    void Show(IQVXSite& site) {
        shell::ConsoleContext& context = m_window.Context();
        if (!m_form) {
            shell::Guarded(context.prompter, [&] {
                m_form = new TfrmQVXWebBuilder(
                    context,
                    site,
                    [this](int unitType, int deviceId, bool isMacro, int index) {
                        const shell::TQVXSiteItem* current = m_window.SiteMan().SelectedSite();
                        return current ? shell::LookupPresetMacroName(
                                             *current, unitType, deviceId, isMacro, index)
                                       : QString();
                    },
                    &m_window);
            });
        }
        if (m_form) {
            m_form->exec();
        }
    }

  private:
    shell::TfrmMain& m_window;
    QPointer<TfrmQVXWebBuilder> m_form;
};

}  // namespace

// The entry point is copyable, and its copies share one entry through the shared pointer, so they
// also share the one form. The window is held by reference and must outlive the entry.
void InstallWebBuilder(shell::TfrmMain& window) {
    auto entry = std::make_shared<WebBuilderEntry>(window);
    window.Context().entryPoints.ShowWebBuilder = [entry](IQVXSite& site) { entry->Show(site); };
}

}  // namespace tools
