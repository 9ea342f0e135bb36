/*
 * Shows and edits how a unit's microphone inputs are spread over its gating groups, with one row
 * per input and one line of settings per group. User clicks pass through UserAction to small
 * handlers that write to the unit's objects; listener notices reach DataChanged, which reads the
 * affected part back into the controls. While the view fills its own controls, m_updating is above
 * zero and user actions are dropped, so a refresh does not write back to the unit. ViewActivated
 * registers the filters and does the full refresh. The current mode and the open preset decide
 * which controls are shown and enabled.
 */
#include "console/tools/gating_builder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/processing/refs/redraw_lock.h"
#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/user_interface.h"
#include "console/views/unit_notice.h"
#include "service/idl/input_interfaces.h"

namespace tools {

namespace {

using P = GatingBuilderPresenter;

constexpr int kTitlesTop = 16;
constexpr int kTitlesHeight = 18;
constexpr int kComboRows = 10;
constexpr int kNameEditWidth = 110;
// Written to the preset's MixerSelect for an included group, 0 for one left out. Reading back
// accepts anything but 0 as included.
constexpr short kPresetIncluded = -1;

// Internal groups are captioned by number, global ones by letter from A on: with four internal
// groups, group 5 is "A" and group 8 is "D".
QString GroupCaption(int group) {
    return P::IsInternal(group) ? QString::number(group)
                                : QString(QChar('A' + group - kInternalGatingGroups - 1));
}

}  // namespace

// Counts the view's own writes into its controls, during which user actions are ignored.
class TfrmGatingBuilder::UpdatingGuard {
  public:
    // A count and not a flag, because guards nest: Refresh holds one while RebuildLastMicList
    // takes its own, and the end of the inner one must not let user actions through yet.
    explicit UpdatingGuard(TfrmGatingBuilder& view) : m_view(view) { ++m_view.m_updating; }

    ~UpdatingGuard() { --m_view.m_updating; }

    // A copy would lower the count a second time for a single raise.
    UpdatingGuard(const UpdatingGuard&) = delete;
    UpdatingGuard& operator=(const UpdatingGuard&) = delete;

  private:
    TfrmGatingBuilder& m_view;
};

// Creates every control once, including rows for kMaxInputs inputs; UnitChanged later shows as
// many rows as the unit has inputs. The group boxes must be built before ShowMode runs, since it
// walks their labels and lines.
TfrmGatingBuilder::TfrmGatingBuilder(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_spacing(ui.Spacing) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Gating Builder form"));
    }
    auto* layout = new QVBoxLayout(this);
    m_controllersBox = new QGroupBox(QStringLiteral(" Gating Controllers "), this);
    layout->addWidget(m_controllersBox);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    layout->addStretch();
    m_groupBoxes[0] = new QGroupBox(QStringLiteral(" Internal Groups "), this);
    m_groupBoxes[1] = new QGroupBox(QStringLiteral(" Global Groups "), this);
    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Window, shell::ColorFromBgr(ui.PanelColor));
    for (QGroupBox* box : {m_controllersBox, m_groupBoxes[0], m_groupBoxes[1]}) {
        box->setPalette(boxPalette);
        // Without this the box would not paint the panel colour set in its palette.
        box->setAutoFillBackground(true);
    }
    groups->addWidget(m_groupBoxes[0]);
    groups->addWidget(m_groupBoxes[1]);
    groups->addStretch();
    BuildGroupBox(*m_groupBoxes[0], 1);
    BuildGroupBox(*m_groupBoxes[1], kInternalGatingGroups + 1);

    // The titles over the rows' None box and group buttons.
    const P::RowLayout row = P::ArrangeRow(m_spacing);
    m_titles = new QWidget(m_controllersBox);
    m_titles->setObjectName(QStringLiteral("panTitles"));
    // Wide enough to reach the right edge of the last group button plus one spacing; the 1 is
    // there because QRect::right() is the last pixel inside the rectangle. Two title lines make
    // the height 36.
    m_titles->setGeometry(
        0, kTitlesTop, row.groups.back().right() + 1 + m_spacing, 2 * kTitlesHeight);
    const auto title = [this](const QString& text, QRect button, int line) {
        auto* label = new QLabel(text, m_titles);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(button.left(), line * kTitlesHeight, button.width(), kTitlesHeight);
    };
    // The section captions above the group letters, then the letters above the buttons.
    const auto button = [&row](int j) { return row.groups[static_cast<std::size_t>(j - 1)]; };
    title(QStringLiteral("  Internal  "), button(1).united(button(4)).adjusted(-18, 0, 18, 0), 0);
    title(QStringLiteral("  Global  "), button(5).united(button(8)).adjusted(-18, 0, 18, 0), 0);
    title(QStringLiteral("None"), row.none.adjusted(-8, 0, 8, 0), 1);
    for (int j = 1; j <= kGatingGroupCount; ++j) {
        title(GroupCaption(j), button(j), 1);
    }

    for (int input = 1; input <= kMaxInputs; ++input) {
        // The rows report clicks through these callbacks. Group 0 stands for the None box, as
        // MixerSelectClicked expects.
        m_rows[static_cast<std::size_t>(input - 1)] = new TGatingController(
            input,
            m_spacing,
            [this](int in, int group) { UserAction([&] { MixerSelectClicked(in, group); }); },
            [this](int in) { UserAction([&] { Configure(in); }); },
            m_controllersBox);
    }
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                shell::Guarded(m_context.prompter, [&] { DataChanged(notice, propId); });
            });
    ShowMode();
}

TfrmGatingBuilder::~TfrmGatingBuilder() {
    // A name edit losing the focus while the view goes must not write.
    for (const GroupLine& line : m_lines) {
        line.name->disconnect(this);
    }
}

// Fills one box with the lines of kInternalGatingGroups consecutive groups, starting at
// firstGroup, which also decides between the internal and the global names. The lines go into
// m_lines by group number, so both boxes share one array without overlapping.
void TfrmGatingBuilder::BuildGroupBox(QGroupBox& box, int firstGroup) {
    auto* grid = new QGridLayout(&box);
    const bool internal = P::IsInternal(firstGroup);
    const char* prefix = internal ? "Internal" : "Global";
    // Column 0 is left to the group captions. After the four headings the counter stands at 5, the
    // column of the preset boxes.
    int column = 1;
    for (const char* caption : {"Name", "First Mic", "Max Mics", "Last Mic"}) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), &box), 0, column++);
    }
    auto* presetLabel = new QLabel(QStringLiteral("Include in Preset"), &box);
    presetLabel->setObjectName(QStringLiteral("lbl%1Preset").arg(QString::fromLatin1(prefix)));
    grid->addWidget(presetLabel, 0, column);
    m_presetLabels[internal ? 0 : 1] = presetLabel;
    for (int k = 0; k < kInternalGatingGroups; ++k) {
        const int group = firstGroup + k;
        GroupLine& line = m_lines[static_cast<std::size_t>(group - 1)];
        line.name = new QLineEdit(&box);
        // The number counts within the box, not over all groups: with four internal groups, group
        // 6 is named txtGlobalName2.
        line.name->setObjectName(
            QStringLiteral("txt%1Name%2").arg(QString::fromLatin1(prefix)).arg(k + 1));
        line.name->setMaxLength(kNameLength);
        line.name->setMinimumWidth(kNameEditWidth);
        line.firstMic = new QCheckBox(&box);
        line.maxMics = new QComboBox(&box);
        line.maxMics->setMaxVisibleItems(kComboRows);
        line.lastMic = new QComboBox(&box);
        line.lastMic->setMaxVisibleItems(kComboRows);
        line.inPreset = new QCheckBox(&box);
        grid->addWidget(new QLabel(GroupCaption(group), &box), k + 1, 0);
        grid->addWidget(line.name, k + 1, 1);
        grid->addWidget(line.firstMic, k + 1, 2);
        grid->addWidget(line.maxMics, k + 1, 3);
        grid->addWidget(line.lastMic, k + 1, 4);
        grid->addWidget(line.inPreset, k + 1, 5);
        // Emitted when Enter is pressed or the edit loses the focus, so a name is written once per
        // edit and not per keystroke.
        connect(line.name, &QLineEdit::editingFinished, this, [this, group] {
            UserAction([&] { NameLeft(group); });
        });
        connect(line.firstMic, &QCheckBox::clicked, this, [this, group] {
            UserAction([&] { FirstMicClicked(group); });
        });
        // Unlike currentIndexChanged, activated comes only from a user's choice, not from the
        // clear and setCurrentIndex calls of a refresh.
        connect(line.maxMics, &QComboBox::activated, this, [this, group] {
            UserAction([&] { MaxMicsChanged(group); });
        });
        connect(line.lastMic, &QComboBox::activated, this, [this, group] {
            UserAction([&] { LastMicChanged(group); });
        });
        connect(line.inPreset, &QCheckBox::clicked, this, [this, group] {
            // The preset boxes have their own flag because RefreshPresetColumn also runs from
            // places that hold no UpdatingGuard, such as SetMode.
            if (!m_presetColumn) {
                UserAction([&] { PresetBoxClicked(group); });
            }
        });
    }
}

// The single gate for user input: drops the action while the view writes its own controls,
// otherwise runs it under shell::Guarded with the console's prompter.
void TfrmGatingBuilder::UserAction(const std::function<void()>& action) {
    if (m_updating > 0) {
        return;
    }
    shell::Guarded(m_context.prompter, action);
}

// The number of rows in use: 0 without a unit, and never above kMaxInputs, so loops up to it stay
// within the rows that were created.
short TfrmGatingBuilder::MicInputs() const {
    short count = 0;
    if (Unit()) {
        shell::Check(Unit()->get_ChannelCount(grp_M, &count));
    }
    return std::min<short>(count, kMaxInputs);
}

// Needs a unit, as Mic does: Unit() is dereferenced without a check, so callers test it first or
// loop over MicInputs, which is 0 without one.
com::ComPtr<IQVXGatingGroup> TfrmGatingBuilder::Group(int group) const {
    com::ComPtr<IQVXGatingGroup> object;
    shell::Check(
        Unit()->get_QVXGatingGroup(static_cast<short>(group), object.ReleaseAndGetAddressOf()));
    return object;
}

com::ComPtr<IQVXMIC> TfrmGatingBuilder::Mic(int input) const {
    com::ComPtr<IQVXMIC> mic;
    shell::Check(Unit()->get_QVXMIC(static_cast<short>(input), mic.ReleaseAndGetAddressOf()));
    return mic;
}

// The preset the unit's PresetListener names, or null when there is no unit or the number is 0 or
// less. Callers take null as "no preset open".
com::ComPtr<IQVXPreset> TfrmGatingBuilder::OpenPreset() const {
    short listener = 0;
    if (!Unit()) {
        return nullptr;
    }
    shell::Check(Unit()->get_PresetListener(&listener));
    if (listener <= 0) {
        return nullptr;
    }
    com::ComPtr<IQVXPreset> preset;
    shell::Check(Unit()->get_QVXPreset(listener, preset.ReleaseAndGetAddressOf()));
    return preset;
}

// With no preset open nothing restricts the input, so it counts as included. PresetInclude is
// indexed from 0, so input 1 asks for index 0.
bool TfrmGatingBuilder::InputIncluded(int input) const {
    const com::ComPtr<IQVXPreset> preset = OpenPreset();
    if (!preset) {
        return true;
    }
    VARIANT_BOOL included = VARIANT_FALSE;
    shell::Check(preset->get_PresetInclude(static_cast<short>(input - 1), &included));
    return included != VARIANT_FALSE;
}

// Brings visibility and enabling in line with m_mode and the open preset. The preset column is
// refreshed first, also without a unit; the input rows need one.
void TfrmGatingBuilder::ShowMode() {
    RefreshPresetColumn();
    const bool preset = m_mode == shell::mtPreset;
    for (QLabel* label : m_presetLabels) {
        label->setVisible(preset);
    }
    for (const GroupLine& line : m_lines) {
        line.inPreset->setVisible(preset);
    }
    if (!Unit()) {
        return;
    }
    if (preset) {
        // With no preset open the rows keep the enabling they had.
        if (OpenPreset()) {
            for (int input = 1; input <= kMaxInputs; ++input) {
                Row(input).SetRowEnabled(InputIncluded(input));
            }
        }
        return;
    }
    const short inputs = MicInputs();
    for (int input = 1; input <= inputs; ++input) {
        Row(input).SetRowEnabled(true);
    }
}

void TfrmGatingBuilder::RefreshPresetColumn() {
    m_presetColumn = true;

    // Clears the flag on every way out, also when a Check throws; left set, it would shut out all
    // later clicks on the preset boxes.
    struct FlagEnd {
        bool& flag;

        ~FlagEnd() { flag = false; }
    } flagEnd{m_presetColumn};

    // Without an open preset the boxes keep their check marks, and those marks still go into the
    // enabling decision below.
    const com::ComPtr<IQVXPreset> preset = Unit() ? OpenPreset() : nullptr;
    for (int group = 1; group <= kGatingGroupCount; ++group) {
        const GroupLine& line = Line(group);
        if (preset) {
            short include = 0;
            shell::Check(preset->get_MixerSelect(static_cast<short>(group), &include));
            line.inPreset->setChecked(include != 0);
        }
        const bool enabled =
            P::GroupControlsEnabled(m_mode == shell::mtPreset, line.inPreset->isChecked());
        for (QWidget* control : {static_cast<QWidget*>(line.name),
                                 static_cast<QWidget*>(line.firstMic),
                                 static_cast<QWidget*>(line.maxMics),
                                 static_cast<QWidget*>(line.lastMic)}) {
            control->setEnabled(enabled);
        }
    }
}

// m_mode has to be set before the refresh, since both ShowMode and RefreshGateLeds read it. Names
// can be selected but not edited in macro mode.
void TfrmGatingBuilder::SetMode(shell::TModeType mode) {
    shell::TfrmQVXView::SetMode(mode);
    m_mode = mode;
    for (const GroupLine& line : m_lines) {
        line.name->setReadOnly(mode == shell::mtMacro);
    }
    if (Unit()) {
        shell::Guarded(m_context.prompter, [this] {
            ShowMode();
            RefreshGateLeds();
        });
    }
    // Only a visible view may claim the help context; one that is still hidden does so in
    // showEvent.
    if (mode == shell::mtConfig && isVisible()) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmGatingBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (m_mode == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

// Lays the rows out below the titles and hides those the unit has no input for. The titles end at
// 52, so with rows 20 high the third one starts at 52 + 40 + 2 = 94, and a box for three inputs is
// 114 high. Without a unit all rows are hidden and the box shrinks to 54.
void TfrmGatingBuilder::UnitChanged() {
    processing::RedrawLock lock(*this);
    const int inputs = MicInputs();
    const int rowHeight = P::ArrangeRow(m_spacing).height;
    const int titlesBottom = m_titles->geometry().bottom() + 1;
    for (int input = 1; input <= kMaxInputs; ++input) {
        TGatingController& row = Row(input);
        row.setVisible(input <= inputs);
        row.setGeometry(
            0, titlesBottom + (input - 1) * rowHeight + 2, m_titles->width(), rowHeight);
    }
    m_controllersBox->setFixedHeight(titlesBottom + inputs * rowHeight + 2);
}

void TfrmGatingBuilder::RegisterFilters() {
    // Cleared before the unit is tested, so that filters of an earlier unit do not outlive it and
    // repeated activation does not pile up duplicates.
    QVXListener.Clear();
    if (!Unit()) {
        return;
    }

    struct Filter {
        eGroup group;
        ePropertyOrd propId;
        const char* name;
    };

    // The properties this view follows. Each one has a case in DataChanged; a property added here
    // without one would arrive and be ignored.
    static constexpr Filter kFilters[] = {
        {grp_S, PRP_QVXPRESET, "GBldr: PRESET"},
        {grp_UNKNOWN, PRP_GATESTATUS, "GBldr: GSTATUS"},
        {grp_M, PRP_NAME, "GBldr: NAME"},
        {grp_M, PRP_CHILDNAME, "GBldr: CNAME"},
        {grp_G, PRP_NAME, "GBldr: NAME"},
        {grp_G, PRP_CHILDNAME, "GBldr: CNAME"},
        {grp_M, PRP_MIXERSELECT, "GBldr: MIXSEL"},
        {grp_M, PRP_GATEOVERRIDE, "GBldr: GOVER"},
        {grp_G, PRP_FIRSTMICPRIORITY, "GBldr: FMICP"},
        {grp_G, PRP_MAXMICS, "GBldr: MAXMIC"},
        {grp_G, PRP_LASTMICMODE, "GBldr: LMICMODE"},
    };
    const views::UnitAddress address = views::AddressOf(*Unit());
    for (const Filter& filter : kFilters) {
        QVXListener.AddDataFilterS(address.typeId,
                                   address.deviceId,
                                   filter.group,
                                   255,
                                   255,
                                   filter.propId,
                                   QString::fromLatin1(filter.name));
    }
}

void TfrmGatingBuilder::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    processing::RedrawLock lock(*this);
    shell::Guarded(m_context.prompter, [this] {
        // Filters come before the reading, so a change made after a value was read still brings a
        // notice.
        RegisterFilters();
        ShowMode();
        Refresh(0, 0);
    });
}

// Reads the unit into the controls. Group 0 means everything and index 0 every member: (0, 0)
// refreshes all, (grp_G, 3) only the settings line of group 3 and (grp_M, 2) only the row of input
// 2, each time with the last mic lists.
void TfrmGatingBuilder::Refresh(int group, int index) {
    if (!Unit()) {
        return;
    }
    UpdatingGuard updating(*this);
    short groups = 0;
    shell::Check(Unit()->get_ChannelCount(grp_G, &groups));
    // A unit that reports no gating groups gets the whole view disabled, and nothing more is read.
    setEnabled(groups != 0);
    if (groups == 0) {
        return;
    }
    if (group == 0) {
        RefreshGateLeds();
    }
    if (group == 0 || group == grp_G) {
        for (int g = 1; g <= kGatingGroupCount; ++g) {
            if (index == 0 || index == g) {
                RefreshGroup(g);
            }
        }
    }
    // Done whatever the scope, because the lists depend on the names and group choices of all
    // inputs.
    RebuildLastMicLists();
    if (group == 0 || group == grp_M) {
        const short inputs = MicInputs();
        for (int input = 1; input <= inputs; ++input) {
            if (index == 0 || index == input) {
                // A refresh aimed at one index may move the focus to the chosen group's button; a
                // refresh of every member leaves the focus alone.
                RefreshInputButtons(input, index != 0);
                RefreshInputName(input);
            }
        }
    }
}

void TfrmGatingBuilder::RefreshGateLeds() {
    const short inputs = MicInputs();
    for (int input = 1; input <= inputs; ++input) {
        VARIANT_BOOL open = VARIANT_FALSE;
        shell::Check(Unit()->get_GateStatus(static_cast<short>(input), &open));
        // Gate states light up in config mode only; in other modes the LEDs are switched off,
        // which is why SetMode calls this too.
        Row(input).Led().SetActive(m_mode == shell::mtConfig && open != VARIANT_FALSE);
    }
}

void TfrmGatingBuilder::RefreshGroup(int group) {
    const com::ComPtr<IQVXGatingGroup> object = Group(group);
    const GroupLine& line = Line(group);
    BSTR name;
    shell::Check(object->get_Name(&name));
    line.name->setText(QString::fromStdU16String(name));
    LONG firstMic = 0;
    shell::Check(object->get_FirstMicPriority(&firstMic));
    // Only the value 1 checks the box, matching the 1 and 0 that FirstMicClicked writes.
    line.firstMic->setChecked(firstMic == 1);
    short maxMics = 0;
    shell::Check(object->get_MaxMics(&maxMics));
    const short inputs = MicInputs();
    // The choices depend on the group and the number of inputs, so the list is rebuilt before the
    // stored value is selected. A value with no matching item leaves the box without a selection.
    line.maxMics->clear();
    line.maxMics->addItems(P::MaxMicsItems(group, inputs));
    line.maxMics->setCurrentIndex(P::MaxMicsItem(group, inputs, maxMics).value_or(-1));
}

// Reads each input's group and name once and hands the same list to every group, which saves
// reading all inputs again per group.
void TfrmGatingBuilder::RebuildLastMicLists() {
    std::vector<TMixerSelect> inputs;
    const short count = MicInputs();
    for (int input = 1; input <= count; ++input) {
        const com::ComPtr<IQVXMIC> mic = Mic(input);
        eOnOffToggle none = OFF;
        short group = 0;
        BSTR name;
        shell::Check(mic->get_GateOverride(&none));
        shell::Check(mic->get_MixerSelect(&group));
        shell::Check(Unit()->get_ChildLookup(grp_M, static_cast<short>(input), &name));
        // An input with the None override belongs to no group here, even though the unit still
        // holds its mixer selection: selection 2 with the override ON is recorded as group 0.
        inputs.push_back({none == ON ? 0 : group, QString::fromStdU16String(name)});
    }
    for (int group = 1; group <= kGatingGroupCount; ++group) {
        RebuildLastMicList(group, inputs);
    }
}

void TfrmGatingBuilder::RebuildLastMicList(int group, const std::vector<TMixerSelect>& inputs) {
    UpdatingGuard updating(*this);
    // The mode is read and the entries are worked out before the box is cleared, so a failing call
    // leaves the old list in place.
    short mode = 0;
    shell::Check(Group(group)->get_LastMicMode(&mode));
    const std::vector<LastMicEntry> entries = P::LastMicEntries(group, inputs);
    QComboBox& list = *Line(group).lastMic;
    list.setUpdatesEnabled(false);
    list.clear();
    for (const LastMicEntry& entry : entries) {
        // The value travels as item data, from which LastMicChanged takes what it writes; the
        // position in the list has no meaning to the unit.
        list.addItem(entry.text, entry.value);
    }
    list.setCurrentIndex(P::LastMicItem(entries, mode).value_or(-1));
    list.setUpdatesEnabled(true);
}

// Shows an input's group and None override, then decides whether its group buttons may be used.
// With focus set, the focus follows the chosen group, but only if the view is visible, the number
// is a real group and the button is enabled.
void TfrmGatingBuilder::RefreshInputButtons(int input, bool focus) {
    const com::ComPtr<IQVXMIC> mic = Mic(input);
    short group = 0;
    eOnOffToggle none = OFF;
    shell::Check(mic->get_MixerSelect(&group));
    shell::Check(mic->get_GateOverride(&none));
    TGatingController& row = Row(input);
    row.ShowGroup(group);
    if (focus && isVisible() && group >= 1 && group <= kGatingGroupCount &&
        row.GroupButton(group).isEnabled()) {
        row.GroupButton(group).setFocus();
    }
    row.ShowNone(none == ON);
    const bool presetOpen = m_mode == shell::mtPreset && OpenPreset();
    // InputIncluded is asked only while a preset is open in preset mode; otherwise the input is
    // passed as included.
    row.SetGroupButtonsEnabled(P::GroupButtonsEnabled(
        none == ON, m_mode == shell::mtPreset, presetOpen, !presetOpen || InputIncluded(input)));
}

void TfrmGatingBuilder::RefreshInputName(int input) {
    BSTR name;
    shell::Check(Unit()->get_ChildLookup(grp_M, static_cast<short>(input), &name));
    Row(input).NameLabel().setText(QString::fromStdU16String(name));
}

// Maps a notice to the smallest refresh that covers it. Channels outside the unit's inputs or the
// groups leave input and group false, so cases that index a row or line skip them.
void TfrmGatingBuilder::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    if (!Unit()) {
        return;
    }
    const int index = notice.channel;
    const bool input = notice.group == grp_M && index >= 1 && index <= MicInputs();
    const bool group = notice.group == grp_G && index >= 1 && index <= kGatingGroupCount;
    UpdatingGuard updating(*this);
    switch (propId) {
        case PRP_ALL:
            if (notice.item == 0) {
                Refresh(notice.group, index);
            }
            break;
        case PRP_NAME:
        case PRP_CHILDNAME:
            if (input) {
                RefreshInputName(index);
                // The last mic lists show input names, so they go stale with a renamed input; a
                // group's name appears only in its own line.
                RebuildLastMicLists();
            } else if (group) {
                RefreshGroup(index);
            }
            break;
        case PRP_GATESTATUS:
            RefreshGateLeds();
            break;
        case PRP_QVXPRESET:
            ShowMode();
            break;
        case PRP_GATEOVERRIDE:
        case PRP_MIXERSELECT:
            if (input) {
                // No focus move here: the change may come from elsewhere and must not pull the
                // focus away from the control in use.
                RefreshInputButtons(index, false);
                RebuildLastMicLists();
            }
            break;
        case PRP_MAXMICS:
        case PRP_FIRSTMICPRIORITY:
            if (group) {
                RefreshGroup(index);
            }
            break;
        case PRP_LASTMICMODE:
            if (group) {
                RebuildLastMicLists();
            }
            break;
        default:
            break;
    }
}

void TfrmGatingBuilder::NameLeft(int group) {
    if (Unit()) {
        shell::Check(Group(group)->put_Name(Line(group).name->text().toStdU16String()));
    }
}

void TfrmGatingBuilder::FirstMicClicked(int group) {
    if (Unit()) {
        shell::Check(Group(group)->put_FirstMicPriority(Line(group).firstMic->isChecked() ? 1 : 0));
    }
}

// Writes the position in the list, not its text, so the first item writes 0. The order of
// P::MaxMicsItems is therefore part of what the unit receives.
void TfrmGatingBuilder::MaxMicsChanged(int group) {
    if (Unit()) {
        shell::Check(
            Group(group)->put_MaxMics(static_cast<short>(Line(group).maxMics->currentIndex())));
    }
}

void TfrmGatingBuilder::LastMicChanged(int group) {
    const QVariant value = Line(group).lastMic->currentData();
    // The data is invalid when nothing is selected, and then nothing is written.
    if (Unit() && value.isValid()) {
        shell::Check(Group(group)->put_LastMicMode(static_cast<short>(value.toInt())));
    }
}

void TfrmGatingBuilder::PresetBoxClicked(int group) {
    const com::ComPtr<IQVXPreset> preset = OpenPreset();
    if (!preset) {
        return;
    }
    shell::Check(preset->put_MixerSelect(static_cast<short>(group),
                                         Line(group).inPreset->isChecked() ? kPresetIncluded : 0));
    // Reads the column back from the preset, which also enables or disables the group's other
    // controls to match the new mark.
    RefreshPresetColumn();
}

// Handles a click in an input's row. Group 0 is the None box, whose new state sets the gate
// override and the use of the group buttons; any other group is written as the mixer selection.
// Both change which inputs a group holds, so the last mic lists are rebuilt afterwards.
void TfrmGatingBuilder::MixerSelectClicked(int input, int group) {
    if (!Unit()) {
        return;
    }
    const com::ComPtr<IQVXMIC> mic = Mic(input);
    TGatingController& row = Row(input);
    if (group == 0) {
        const bool none = row.NoneBox().isChecked();
        shell::Check(mic->put_GateOverride(none ? ON : OFF));
        const bool presetOpen = m_mode == shell::mtPreset && OpenPreset();
        row.SetGroupButtonsEnabled(P::GroupButtonsEnabled(
            none, m_mode == shell::mtPreset, presetOpen, !presetOpen || InputIncluded(input)));
    } else {
        shell::Check(mic->put_MixerSelect(static_cast<short>(group)));
    }
    UpdatingGuard updating(*this);
    RebuildLastMicLists();
}

void TfrmGatingBuilder::Configure(int input) {
    // The entry point may be unset, in which case the request does nothing. PRP_GATESTATUS is
    // passed along with the input's channel.
    if (Unit() && m_context.entryPoints.ShowChannelConfig) {
        m_context.entryPoints.ShowChannelConfig(
            *Unit(), grp_M, static_cast<short>(input), PRP_GATESTATUS);
    }
}

}  // namespace tools
