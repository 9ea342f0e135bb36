/*
 * Shows a unit as an interactive picture and keeps the two in step. Notices from the unit arrive
 * at DataChanged, which reads the affected channels, indicators, gates or preset again and writes
 * them to m_picture. Edits, clicks and drops in the picture go the other way, into the unit's
 * channel objects, and edits and drops are then announced so that listeners read the result. Mouse
 * positions are first resolved by MouseFind or DragFind, which leave the hit group and channel in
 * m_picture for the getters called next. A tracker, m_links, decides when the routing links of a
 * channel are drawn, locked or cleared.
 */
#include "console/views/unit_view.h"

#include <QDragEnterEvent>
#include <QLocale>
#include <QMimeData>
#include <QResizeEvent>
#include <stdexcept>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/views/av_properties.h"
#include "console/views/site_navigation.h"
#include "console/views/unit_view_rules.h"
#include "service/idl/expansion_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/telco_interfaces.h"

namespace views {

namespace {

using shell::Check;
using shell::unit_picture::TQVXChannelValues;
using shell::unit_picture::TQVXFlashDataItem;

// The indicators occupy twelve ordinals: 186 to 191 for presence and, 6 higher, 192 to 197 for
// clipping. Output presence at 187 therefore pairs with output clip at 193.
constexpr int kPresenceOrdinals = 186;
constexpr int kLastIndicatorOrdinal = 197;
constexpr int kClipOffset = 6;
constexpr int kFilterAll = 255;

QString NameOf(IQVXChannel& channel) {
    BSTR name;
    Check(channel.get_Name(&name));
    return QString::fromStdU16String(name);
}

bool On(eOnOffToggle value) {
    return value != OFF;
}

template <typename I>
bool Switch(I& object, HRESULT (I::*get)(eOnOffToggle*)) {
    eOnOffToggle value = OFF;
    Check((object.*get)(&value));
    return On(value);
}

// Fills only what IQVXChannel offers for every group that has it; RefreshChannel adds the switches
// particular to a group.
TQVXChannelValues ChannelValues(IQVXChannel& channel, int number) {
    TQVXChannelValues values;
    values.Channel = number;
    values.Name = NameOf(channel);
    Check(channel.get_Gain(&values.Gain));
    values.Mute = Switch<IQVXChannel>(channel, &IQVXChannel::get_Mute);
    return values;
}

short ExtTypeOf(IQVXIOChannel& channel) {
    short type = 0;
    Check(channel.get_ExtType(&type));
    return type;
}

bool VariantTrue(VARIANT_BOOL value) {
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not against 1.
    return value != VARIANT_FALSE;
}

eOnOffToggle ToSwitch(const QString& text) {
    return shell::unit_picture::StrToFlashBool(text) ? ON : OFF;
}

}  // namespace

// Builds the picture and its popup menu, then connects the picture's callbacks, the menu and the
// listeners to this view. The host hooks get their defaults last and can be replaced afterwards,
// as they are looked up at the time of each call.
TfrmUnitView::TfrmUnitView(shell::ConsoleContext& context,
                           const shell::TUserInterface& ui,
                           shell::unit_picture::TFlashWrapper::PlayerFactory player,
                           QWidget* parent)
    : shell::TfrmQVXView(parent),
      m_context(context),
      m_ui(ui),
      m_picture(new shell::unit_picture::TQVXUnitFlash(std::move(player), m_logger, this)),
      m_popup(new QMenu(this)),
      m_clear(m_popup->addAction(QStringLiteral("Clear"))),
      m_eBusLabels(m_popup->addAction(QStringLiteral("EBus Labels"))) {
    m_log.AddSink(std::make_shared<platform::log::StderrSink>());
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Unit View form"));
    }
    m_picture->resize(654, 608);
    m_picture->SetScaleMode(shell::unit_picture::fsmExactFit);
    m_picture->SetQuality(shell::unit_picture::fqHigh);
    m_picture->SetLoop(true);
    m_picture->SetSuppressMenu(true);
    m_picture->SetOptimizedPaint(true);
    m_picture->SetColor(Qt::black);
    m_picture->SetSkinColor(0);
    m_picture->SetMovieDir(QString::fromStdString(context.directories.FlashDir().string()));
    m_picture->SetDisablePlayer(false);
    m_picture->SetShowConnect(true);
    setAcceptDrops(true);

    m_picture->OnMouseMove = [this](QPoint at) { PictureMouseMove(at); };
    m_picture->OnMouseUp = [this](Qt::MouseButton, QPoint at) { PictureMouseUp(at); };
    m_picture->OnMouseLeave = [this] { PictureMouseLeave(); };
    m_picture->OnContextPopup = [this](QPoint at) {
        // Has to run before the menu opens: it sets which actions are visible and remembers the
        // channel that Clear will act on.
        PreparePopup(at);
        m_popup->popup(m_picture->mapToGlobal(at));
    };
    m_picture->OnQVXUser = [this](const TQVXFlashDataItem& item) {
        Run([&] { ApplyMovieEdit(item); });
    };
    m_picture->OnQVXUserClick = [this](const QString& button, int group, int channel) {
        Run([&] { UserClick(button, group, channel); });
    };
    // While the pointer is over a button of the movie, PictureMouseUp ignores the release, so
    // pressing a button does not also lock or unlock the links.
    m_picture->OnQVXUserRollover = [this](const QString&, int, int) {
        m_links.SetOverButton(true);
    };
    m_picture->OnQVXUserRollout = [this](const QString&, int, int) {
        m_links.SetOverButton(false);
    };
    connect(m_clear, &QAction::triggered, this, [this] {
        // Uses the channel stored when the menu was opened, since the pointer has usually moved
        // away from it by now.
        Run([this] { ClearAVDevice(m_clearGroup, m_clearChannel); });
    });
    connect(m_eBusLabels, &QAction::triggered, this, [this] {
        if (Unit() && host.ShowEBusLabels) {
            Run([this] { host.ShowEBusLabels(*Unit()); });
        }
    });
    // The listeners differ only in their filters; their data notices all end in the same handler.
    for (shell::TkwQVXListener* listener : Listeners()) {
        connect(listener,
                &shell::TkwQVXListener::DataChanged,
                this,
                [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                    Run([&] { DataChanged(notice, propId); });
                });
    }
    connect(&QVXListener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality quality) {
                Run([&] { QualityChanged(quality); });
            });
    FillHostDefaults();
}

TfrmUnitView::~TfrmUnitView() = default;

void TfrmUnitView::FillHostDefaults() {
    // Looks up the window at each call, because the view can be placed in another window after
    // construction. In a window that is not a TfrmMain the cast gives null and the routing request
    // is dropped.
    const auto mainWindow = [this] { return dynamic_cast<shell::TfrmMain*>(window()); };
    host.ShowRouting = [mainWindow](bool show, int group, int channel) {
        if (auto* main = mainWindow()) {
            main->ShowRouting(show, group, channel);
        }
    };
    host.ZoomChannel = [this](int group, int channel) {
        OpenChannelFromView(*this, group, channel);
    };
    host.AskMicDistance = [this](const TMicDistanceGains& gains) {
        return ShowMicDistance(gains, m_ui, this);
    };
    host.AskAssignment = [this](const QString& name,
                                IQVXUnitObj& unit,
                                int outputs,
                                int inputs,
                                int channel,
                                int group) {
        return ShowDropAssignment(
            m_context.prompter, m_ui, name, unit, outputs, inputs, channel, group);
    };
    host.ShowAVProperties = [this](IQVXUnitObj& unit, int group, int channel) {
        views::ShowAVProperties(m_context.prompter, m_ui, unit, group, channel);
    };
    host.ShowEBusLabels = [this](IQVXUnitObj& unit) {
        if (m_context.entryPoints.ShowEBusLabels) {
            m_context.entryPoints.ShowEBusLabels(unit);
        }
    };
}

// Check throws on a failed service call. Work started from signals and picture callbacks is passed
// through here so that such an error goes to Guarded, with the prompter, instead of into Qt's
// event handling.
void TfrmUnitView::Run(const std::function<void()>& body) {
    shell::Guarded(m_context.prompter, body);
}

// Gives 0 when there is no unit. Count, First and PresetMode below use Unit() directly, so they
// may be called only while a unit is set.
int TfrmUnitView::UnitType() const {
    LONG type = 0;
    if (Unit()) {
        Check(Unit()->get_TypeID(&type));
    }
    return static_cast<int>(type);
}

short TfrmUnitView::Count(int group) const {
    short count = 0;
    Check(Unit()->get_ChannelCount(group, &count));
    return count;
}

short TfrmUnitView::First(int group) const {
    short first = 0;
    Check(Unit()->get_FirstChannel(group, &first));
    return first;
}

bool TfrmUnitView::PresetMode() const {
    VARIANT_BOOL mode = VARIANT_FALSE;
    Check(Unit()->get_PresetMode(&mode));
    return VariantTrue(mode);
}

void TfrmUnitView::UnitChanged() {
    // What the user chose belongs to the last unit.
    m_picture->ForgetChoice();
    m_picture->ClearLinks();
    Run([this] {
        ClearPresetMarks();
        // These three listeners are only connected here; their filters are added when the view is
        // activated.
        m_micLineListener.ConnectTo(*Unit());
        m_telcoListener.ConnectTo(*Unit());
        m_processFaderListener.ConnectTo(*Unit());
    });
    // The links were cleared from the picture above, so the tracker must forget its state too, or
    // it would go on treating a channel of the last unit as shown or locked.
    m_links.Reset();
    LoadMovie();
}

void TfrmUnitView::LoadMovie() {
    if (const std::optional<int> movie = UnitMovieResource(UnitType())) {
        // The result holds an error text and is empty on success. A failed load is logged and then
        // falls through to the empty movie, just like a type that has no movie.
        const auto failure = m_picture->LoadMovieFromResource(m_context.dllRes, *movie);
        if (!failure) {
            // A movie starts with variables of its own: without this it would draw no links.
            m_picture->SetShowConnect(true);
            return;
        }
        m_logger.Warning(failure->toStdString());
    }
    // A unit without a picture of its own shows none: the last unit's buttons and editors would
    // act on this one.
    m_picture->SetEmbeddedMovie(QString());
}

void TfrmUnitView::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    // The listeners cleared on deactivation reported nothing in the meantime, so everything is
    // read afresh: channels and preset state first, then the gates and the indicators. The filters
    // added in between bring in later changes.
    Run([this] {
        RefreshPresetState();
        RegisterFilters();
        RefreshGateStatus();
        RefreshIndicators(0);
    });
}

void TfrmUnitView::ViewDeactivated() {
    shell::TfrmQVXView::ViewDeactivated();
    // Without this a hidden view would go on reading the unit for every change. ViewActivated
    // registers the filters again.
    m_micLineListener.Clear();
    m_telcoListener.Clear();
    m_processFaderListener.Clear();
}

// With a context the view no longer shows the live unit, so indicators and gates are set to zero.
// Null means back to the live unit, and its state is read again. Without a unit only the base
// class is told.
void TfrmUnitView::SetContext(IDispatch* context) {
    shell::TfrmQVXView::SetContext(context);
    if (!Unit()) {
        return;
    }
    Run([&] {
        if (context) {
            ClearIndicators(0);
            ClearGateStatus();
            return;
        }
        // A hidden view can skip reading the channels, because ViewActivated does so when it is
        // activated.
        if (isVisible()) {
            RefreshPresetState();
        }
        ClearPresetMarks();
        RefreshIndicators(0);
        RefreshGateStatus();
        m_context.CurrentHelpContext = kHelpContext;
    });
}

void TfrmUnitView::RegisterFilters() {
    // Clearing first keeps repeated activations from piling up duplicate filters.
    for (shell::TkwQVXListener* listener : Listeners()) {
        listener->Clear();
    }
    const auto type = static_cast<eObjectType>(UnitType());
    short deviceId = 0;
    Check(Unit()->get_DeviceID(&deviceId));
    const QString name = QStringLiteral("UView:");
    for (const TUnitViewFilter& filter : UnitViewFilters()) {
        // The table names the listener by its position in Listeners(), so the order of that array
        // and the values of `listener` must be changed together.
        Listeners()[static_cast<std::size_t>(filter.listener)]->AddDataFilterS(
            type, deviceId, filter.group, kFilterAll, kFilterAll, filter.propId, name);
    }
    // Goes to QVXListener alone, the one listener whose quality signal the constructor connects.
    QVXListener.AddQualityFilterS(
        type, deviceId, grp_ALL, kFilterAll, kFilterAll, QStringLiteral("UView: 255"));
}

// Handles gate, preset and whole-unit notices itself and returns; the rest go on to refresh the
// named channel and any indicator the property stands for. Property 0 names no particular
// property: for a channel it rereads that channel and then, through RefreshIndicators(0), all the
// indicators.
void TfrmUnitView::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    if (!Unit()) {
        return;
    }
    const int group = notice.group;
    const int channel = notice.channel;
    switch (static_cast<int>(propId)) {
        case 0:
            // Group 0 with channel 0 means the whole unit. Group 0 with another channel is
            // ignored, while a real group leaves the switch and is refreshed below.
            if (group == 0) {
                if (channel == 0) {
                    RefreshGroup(0, 0);
                    RefreshPresetState();
                }
                return;
            }
            break;
        case PRP_GATESTATUS:
            RefreshGateStatus();
            return;
        case PRP_QVXPRESET: {
            const bool mode = PresetMode();
            // On entering preset mode the marks are written before the picture is switched over;
            // on leaving, the mode is switched off first and the marks are removed after it. The
            // index is kept in m_presetIndex, since later row notices and button clicks refer to
            // that preset.
            if (mode) {
                short index = 0;
                Check(Unit()->get_PresetListener(&index));
                m_presetIndex = index;
                RefreshPreset(m_presetIndex);
            }
            m_picture->SetPresetMode(mode);
            if (!mode) {
                ClearPresetMarks();
            }
            return;
        }
        case PRP_PRESETROW: {
            short row = 0;
            Check(PresetAt(m_presetIndex)->get_ContextRow(&row));
            // The row alone is not enough: taking a row out of the preset may leave a column
            // without any included row, and only RefreshPreset marks the columns as excluded again
            // before going through the rows.
            RefreshPresetRow(m_presetIndex, row);
            RefreshPreset(m_presetIndex);
            return;
        }
        default:
            break;
    }
    // A notice without a group can still carry an indicator property, so only the channel refresh
    // is skipped.
    if (group != 0) {
        RefreshGroup(group, channel);
    }
    RefreshIndicators(propId);
}

void TfrmUnitView::QualityChanged(eQuality quality) {
    // Below this level the last readings no longer stand for the unit, so they are set to zero.
    // Nothing is read back here when the quality rises again.
    if (quality < QUALITY_PENDING_UP) {
        ClearIndicators(0);
        ClearGateStatus();
    }
}

// Group 0 stands for all groups and channel 0 for all channels of a group. A single channel is
// refreshed only if it lies in the group's range, so a notice for a channel the unit does not have
// is dropped before any object is requested.
void TfrmUnitView::RefreshGroup(int group, int channel) {
    if (group == 0) {
        for (const int each :
             {grp_M, grp_L, grp_TELCORX, grp_E, grp_P, grp_F, grp_O, grp_TELCOTX}) {
            RefreshGroup(each, 0);
        }
        return;
    }
    const int type = UnitType();
    // The range starts empty, so a group whose count is 0 refreshes nothing.
    int first = 1;
    int last = 0;
    switch (group) {
        case grp_M:
            last = Count(grp_M);
            break;
        case grp_L:
            // Line inputs are numbered on from the microphones. With 8 microphones, 4 lines and a
            // first line of 9, the range is 9 to 8 + 4 = 12.
            first = First(grp_L);
            last = Count(grp_M) + Count(grp_L);
            break;
        case grp_TELCORX:
        case grp_TELCOTX:
            // Only these types have a telephone, and it has one channel. On type 51, for example,
            // the range is 1 to 0 and channel 1 fails the check below.
            last = (type == 50 || type == 52 || type == 54) ? 1 : 0;
            break;
        case grp_E:
        case grp_P:
        case grp_F:
        case grp_O:
            last = Count(group);
            break;
        default:
            return;
    }
    if (channel != 0) {
        if (channel >= first && channel <= last) {
            RefreshChannel(group, channel);
        }
        return;
    }
    for (int each = first; each <= last; ++each) {
        RefreshChannel(group, each);
    }
}

// Asks for the interface belonging to the group, reads its values and sends them to the picture in
// one write. The object is used without a null check, so callers must pass a channel that exists.
// Microphones, lines and outputs also get their attached device type in a separate write, because
// only they are IQVXIOChannel objects.
void TfrmUnitView::RefreshChannel(int group, int channel) {
    const auto number = static_cast<short>(channel);
    switch (group) {
        case grp_M: {
            const auto mic = GetChannelAs<IQVXMIC>(grp_M, number);
            TQVXChannelValues values = ChannelValues(*mic, channel);
            values.AEC = Switch<IQVXMIC>(*mic, &IQVXMIC::get_AEC);
            values.NCSel = Switch<IQVXMIC>(*mic, &IQVXMIC::get_NCSel);
            m_picture->WriteMic(values);
            m_picture->WriteExtType(grp_M, channel, ExtTypeOf(*mic));
            return;
        }
        case grp_L: {
            const auto input = GetChannelAs<IQVXInput>(grp_L, number);
            TQVXChannelValues values = ChannelValues(*input, channel);
            values.AGC = Switch<IQVXInput>(*input, &IQVXInput::get_AGC);
            m_picture->WriteLineInput(values);
            m_picture->WriteExtType(grp_L, channel, ExtTypeOf(*input));
            return;
        }
        case grp_TELCORX: {
            const auto rx = GetChannelAs<IQVXTelcoRX>(grp_TELCORX, number);
            TQVXChannelValues values = ChannelValues(*rx, channel);
            values.NCSel = Switch<IQVXTelcoRX>(*rx, &IQVXTelcoRX::get_NCSel);
            m_picture->WriteTelcoRX(values);
            return;
        }
        case grp_E: {
            const auto audio = GetChannelAs<IQVXEAudioChannel>(grp_E, number);
            // This group is read through IQVXEAudioChannel and not through ChannelValues. Only the
            // two names are filled in, and the other fields keep their defaults.
            TQVXChannelValues values;
            values.Channel = channel;
            BSTR text;
            Check(audio->get_Name(&text));
            values.Name = QString::fromStdU16String(text);
            Check(audio->get_OutputName(&text));
            values.OutputName = QString::fromStdU16String(text);
            m_picture->WriteEAudio(values);
            return;
        }
        case grp_P: {
            const auto block = GetChannelAs<IQVXProcBlock>(grp_P, number);
            TQVXChannelValues values = ChannelValues(*block, channel);
            values.CompSelect = Switch<IQVXProcBlock>(*block, &IQVXProcBlock::get_CompSelect);
            values.DelaySelect = Switch<IQVXProcBlock>(*block, &IQVXProcBlock::get_DelaySelect);
            m_picture->WriteProcBlock(values);
            return;
        }
        case grp_F:
            m_picture->WriteFader(ChannelValues(*GetChannelAs<IQVXFader>(grp_F, number), channel));
            return;
        case grp_O: {
            const auto output = GetChannelAs<IQVXOutput>(grp_O, number);
            TQVXChannelValues values = ChannelValues(*output, channel);
            values.NOM = Switch<IQVXOutput>(*output, &IQVXOutput::get_NOM);
            m_picture->WriteOutput(values);
            m_picture->WriteExtType(grp_O, channel, ExtTypeOf(*output));
            return;
        }
        case grp_TELCOTX: {
            const auto tx = GetChannelAs<IQVXTelcoTX>(grp_TELCOTX, number);
            TQVXChannelValues values = ChannelValues(*tx, channel);
            values.NOM = Switch<IQVXTelcoTX>(*tx, &IQVXTelcoTX::get_NOM);
            m_picture->WriteTelcoTX(values);
            return;
        }
        default:
            return;
    }
}

void TfrmUnitView::RefreshAllChannels(int unitType) {
    // The type lists decide which groups are read at all, so that a unit is not asked for channels
    // its model lacks; outputs are left out for type 53, for example. The gate status is read last
    // for every type.
    const auto in = [unitType](std::initializer_list<int> types) {
        return std::find(types.begin(), types.end(), unitType) != types.end();
    };
    if (in({50, 51, 52, 54, 55})) {
        RefreshGroup(grp_O, 0);
    }
    RefreshGroup(grp_E, 0);
    if (in({50, 51, 53, 54, 55})) {
        RefreshGroup(grp_M, 0);
        RefreshGroup(grp_L, 0);
        RefreshGroup(grp_P, 0);
        RefreshGroup(grp_F, 0);
    }
    if (in({50, 52, 54})) {
        for (int each = 1; each <= Count(grp_TELCORX); ++each) {
            RefreshChannel(grp_TELCORX, 1);
        }
        for (int each = 1; each <= Count(grp_TELCOTX); ++each) {
            RefreshChannel(grp_TELCOTX, 1);
        }
    }
    if (unitType == 52) {
        // Type 52 is read directly from channel 1, without RefreshGroup, which would also ask for
        // the microphone count.
        for (int each = 1; each <= Count(grp_L); ++each) {
            RefreshChannel(grp_L, each);
        }
    }
    RefreshGateStatus();
}

void TfrmUnitView::RefreshGateStatus() {
    LONG mask = 0;
    Check(Unit()->get_GateStatusMask(&mask));
    m_picture->WriteGateStatus(mask);
}

void TfrmUnitView::ClearGateStatus() {
    m_picture->WriteGateStatus(0);
}

// Reads presence and clip together, whichever of the two changed. The first four pairs are masks
// covering a whole group; the telephone pairs are single flags, written as 1 or 0.
void TfrmUnitView::RefreshIndicators(int propId) {
    IQVXUnitObj& unit = *Unit();
    using MaskGetter = HRESULT (IQVXUnitObj::*)(LONG*);
    using FlagGetter = HRESULT (IQVXUnitObj::*)(VARIANT_BOOL*);

    struct MaskPair {
        int presence;
        MaskGetter presenceMask;
        MaskGetter clipMask;
    };

    static const std::array<MaskPair, 4> masks{{
        {186, &IQVXUnitObj::get_InputPresenceMask, &IQVXUnitObj::get_InputClipMask},
        {187, &IQVXUnitObj::get_OutputPresenceMask, &IQVXUnitObj::get_OutputClipMask},
        {188, &IQVXUnitObj::get_ProcBlockPresenceMask, &IQVXUnitObj::get_ProcBlockClipMask},
        {189, &IQVXUnitObj::get_FaderPresenceMask, &IQVXUnitObj::get_FaderClipMask},
    }};

    struct FlagPair {
        int presence;
        FlagGetter presenceFlag;
        FlagGetter clipFlag;
    };

    static const std::array<FlagPair, 2> flags{{
        {190, &IQVXUnitObj::get_TelcoRXPresence, &IQVXUnitObj::get_TelcoRXClip},
        {191, &IQVXUnitObj::get_TelcoTXPresence, &IQVXUnitObj::get_TelcoTXClip},
    }};
    const auto wanted = [propId](int presence) {
        // For property 193 only the output pair matches, since 187 + 6 = 193, and both 187 and 193
        // are written. Property 0 matches all the pairs, and an ordinal outside 186 to 197 matches
        // none, so DataChanged can pass on any property.
        return propId == 0 || propId == presence || propId == presence + kClipOffset;
    };
    for (const MaskPair& pair : masks) {
        if (wanted(pair.presence)) {
            LONG presence = 0;
            LONG clip = 0;
            Check((unit.*pair.presenceMask)(&presence));
            Check((unit.*pair.clipMask)(&clip));
            m_picture->WriteUnitValue(pair.presence, presence);
            m_picture->WriteUnitValue(pair.presence + kClipOffset, clip);
        }
    }
    for (const FlagPair& pair : flags) {
        if (wanted(pair.presence)) {
            VARIANT_BOOL presence = VARIANT_FALSE;
            VARIANT_BOOL clip = VARIANT_FALSE;
            Check((unit.*pair.presenceFlag)(&presence));
            Check((unit.*pair.clipFlag)(&clip));
            // Turned into 1 or 0 explicitly, because VARIANT_TRUE itself would arrive as -1.
            m_picture->WriteUnitValue(pair.presence, VariantTrue(presence) ? 1 : 0);
            m_picture->WriteUnitValue(pair.presence + kClipOffset, VariantTrue(clip) ? 1 : 0);
        }
    }
}

void TfrmUnitView::ClearIndicators(int propId) {
    for (int ordinal = kPresenceOrdinals; ordinal <= kLastIndicatorOrdinal; ++ordinal) {
        // Finds the other half of the pair: 186 gives 192 and 192 gives 186. ClearIndicators(187)
        // thus clears 187 by its own number and 193 through its partner, while 0 clears all
        // twelve.
        const int partner = ordinal < kPresenceOrdinals + kClipOffset ? ordinal + kClipOffset
                                                                      : ordinal - kClipOffset;
        if (propId == 0 || propId == ordinal || propId == partner) {
            m_picture->WriteUnitValue(ordinal, 0);
        }
    }
}

void TfrmUnitView::RefreshPresetState() {
    // The channel values are needed in either mode. The preset marks follow only in preset mode,
    // and the picture is switched over last, once its marks are in place.
    RefreshAllChannels(UnitType());
    const bool mode = PresetMode();
    if (mode) {
        short index = 0;
        Check(Unit()->get_PresetListener(&index));
        m_presetIndex = index;
        RefreshPreset(m_presetIndex);
    }
    m_picture->SetPresetMode(mode);
}

com::ComPtr<IQVXPreset> TfrmUnitView::PresetAt(int index) const {
    com::ComPtr<IQVXPreset> preset;
    Check(Unit()->get_QVXPreset(static_cast<short>(index), preset.ReleaseAndGetAddressOf()));
    return preset;
}

// Starts by marking each column as excluded, then lets the rows included in the preset bring back
// the columns they are connected to. The order matters: without the first pass, a column that lost
// its last included row would keep its old look.
void TfrmUnitView::RefreshPreset(int index) {
    const com::ComPtr<IQVXPreset> preset = PresetAt(index);
    short columns = 0;
    short rows = 0;
    Check(preset->get_NumCols(&columns));
    Check(preset->get_NumRows(&rows));
    for (short column = 0; column < columns; ++column) {
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        Check(preset->get_GetColGroup(column, &group));
        Check(preset->get_GetColChannel(column, &channel));
        m_picture->WritePresetExclude(group, channel, true);
    }
    for (short row = 0; row < rows; ++row) {
        RefreshPresetRow(index, row);
    }
}

// Shows whether a row belongs to the preset and, if it does, brings back the columns it reaches.
// It never marks a column as excluded just for being unreached; that is left to RefreshPreset.
void TfrmUnitView::RefreshPresetRow(int index, int row) {
    const com::ComPtr<IQVXPreset> preset = PresetAt(index);
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    VARIANT_BOOL included = VARIANT_FALSE;
    Check(preset->get_GetRowGroup(static_cast<short>(row), &group));
    Check(preset->get_GetRowChannel(static_cast<short>(row), &channel));
    Check(preset->get_PresetInclude(static_cast<short>(row), &included));
    const bool in = VariantTrue(included);
    // The two writes always carry opposite values: an included row gets its preset flag set and
    // its exclusion removed.
    m_picture->SetPreset(group, channel, in);
    m_picture->WritePresetExclude(group, channel, !in);
    if (!in) {
        return;
    }
    short columns = 0;
    Check(preset->get_NumCols(&columns));
    for (short column = 0; column < columns; ++column) {
        eGroup columnGroup = grp_UNKNOWN;
        short columnChannel = 0;
        Check(preset->get_GetColGroup(column, &columnGroup));
        Check(preset->get_GetColChannel(column, &columnChannel));
        eMatrixStatus status{};
        Check(preset->get_Status(channel, group, columnChannel, columnGroup, &status));
        // Statuses 0 and 6 do not count as a connection here. If an included row has status 0 for
        // one column and 3 for the next, only the second is brought back.
        if (status != 0 && status != 6) {
            m_picture->WritePresetExclude(columnGroup, columnChannel, false);
        }
    }
}

// Goes through the rows and columns of the unit's own matrix and not those of a preset, so it
// needs no valid m_presetIndex and also works right after a change of unit.
void TfrmUnitView::ClearPresetMarks() {
    const shell::MatrixSnapshot snapshot = shell::ReadMatrixSnapshot(*Unit(), false);
    for (const shell::MatrixSnapshot::Line& row : snapshot.rows) {
        m_picture->WritePresetExclude(row.group, row.channel, false);
    }
    for (const shell::MatrixSnapshot::Line& column : snapshot.cols) {
        m_picture->WritePresetExclude(column.group, column.channel, false);
    }
}

// Translates the edited property for this unit type and group, writes the text to the channel
// object and announces the change. If the property is unknown or the model has no such channel,
// nothing is written, but the notice is still fired.
void TfrmUnitView::ApplyMovieEdit(const TQVXFlashDataItem& item) {
    const int type = UnitType();
    const std::optional<TMovieEditProperty> property =
        MovieEditProperty(type, item.Group, item.PropId);
    const com::ComPtr<IDispatch> object =
        property ? ChannelObjectFor(item.Group, item.Channel) : com::ComPtr<IDispatch>();
    if (object) {
        const auto channel = object.As<IQVXChannel>();
        // Worked out for every edit, although only the switch properties use it; names and gains
        // read item.Text themselves.
        const eOnOffToggle on = ToSwitch(item.Text);
        switch (*property) {
            case TMovieEditProperty::Name:
                // An object of the E group is reached through IQVXEAudioChannel when it has no
                // IQVXChannel interface, hence the second attempt.
                if (channel) {
                    Check(channel->put_Name(item.Text.toStdU16String()));
                } else if (const auto audio = object.As<IQVXEAudioChannel>()) {
                    Check(audio->put_Name(item.Text.toStdU16String()));
                }
                break;
            case TMovieEditProperty::Mute:
                Check(channel->put_Mute(on));
                break;
            case TMovieEditProperty::Gain: {
                bool ok = false;
                // The C locale makes the decimal separator a point whatever the user's settings:
                // "-3.5" is read the same everywhere. Text that is not a number leaves the gain as
                // it was.
                const double gain = QLocale::c().toDouble(item.Text.trimmed(), &ok);
                if (ok) {
                    Check(channel->put_Gain(gain));
                }
                break;
            }
            case TMovieEditProperty::NOM:
                // NOM exists on outputs and on the telephone's transmit side, which share no
                // interface for it here, so each is tried in turn. NCSel below is handled the same
                // way for microphones and the receive side.
                if (const auto output = object.As<IQVXOutput>()) {
                    Check(output->put_NOM(on));
                } else if (const auto tx = object.As<IQVXTelcoTX>()) {
                    Check(tx->put_NOM(on));
                }
                break;
            case TMovieEditProperty::AEC:
                Check(object.As<IQVXMIC>()->put_AEC(on));
                break;
            case TMovieEditProperty::NCSel:
                if (const auto mic = object.As<IQVXMIC>()) {
                    Check(mic->put_NCSel(on));
                } else if (const auto rx = object.As<IQVXTelcoRX>()) {
                    Check(rx->put_NCSel(on));
                }
                break;
            case TMovieEditProperty::AGC:
                Check(object.As<IQVXInput>()->put_AGC(on));
                break;
            case TMovieEditProperty::CompSelect:
                Check(object.As<IQVXProcBlock>()->put_CompSelect(on));
                break;
            case TMovieEditProperty::DelaySelect:
                Check(object.As<IQVXProcBlock>()->put_DelaySelect(on));
                break;
        }
    }
    // Fired after the write, so that listeners reading the channel in response get the new value.
    // While the view's listener is disconnected there is no one to fire through, and the step is
    // skipped.
    if (IQVXListener* listener = QVXListener.Listener()) {
        short deviceId = 0;
        Check(Unit()->get_DeviceID(&deviceId));
        Check(listener->FireDataChanged(static_cast<eObjectType>(type),
                                        deviceId,
                                        static_cast<eGroup>(item.Group),
                                        static_cast<short>(item.Channel),
                                        static_cast<short>(item.Item),
                                        nullptr,
                                        static_cast<ePropertyOrd>(item.PropId)));
    }
}

void TfrmUnitView::UserClick(const QString& button, int group, int channel) {
    if (!Unit()) {
        return;
    }
    const bool set = button == QLatin1String("btnSetPreset");
    if (set || button == QLatin1String("btnClearPreset")) {
        // The picture is updated first and the preset afterwards. For btnClearPreset `set` is
        // false, so the flag is removed, the channel is marked as excluded and its row is stored
        // with VARIANT_FALSE.
        m_picture->SetPreset(group, channel, set);
        m_picture->WritePresetExclude(group, channel, !set);
        const com::ComPtr<IQVXPreset> preset = PresetAt(m_presetIndex);
        short row = 0;
        // The preset stores inclusion by row, so the clicked channel has to be turned into its row
        // number first. The lookup takes the channel before the group, unlike most calls here.
        Check(
            preset->get_GetRowIndex(static_cast<short>(channel), static_cast<eGroup>(group), &row));
        Check(preset->put_PresetInclude(row, set ? VARIANT_TRUE : VARIANT_FALSE));
    } else if (button == QLatin1String("btnBox")) {
        if (host.ShowAVProperties) {
            host.ShowAVProperties(*Unit(), group, channel);
        }
    } else if (button == QLatin1String("btnZoom")) {
        if (host.ZoomChannel) {
            host.ZoomChannel(group, channel);
        }
    }
}

void TfrmUnitView::PictureMouseMove(QPoint at) {
    if (!Unit()) {
        return;
    }
    // Must come first: it stores the group and channel under the pointer, which the two getters
    // below return.
    m_picture->MouseFind(at.x(), at.y());
    const TLinkStep step =
        m_links.MouseMove(m_picture->GetMouseGroup(), m_picture->GetMouseChannel());
    // The tracker returns a command for each move, and only ShowLinks leads to any drawing, so
    // moving about within the same channel need not draw the links again.
    if (step.command == TLinkCommand::ShowLinks) {
        Run([&] { ShowChannelLinks(step.group, step.channel); });
    }
}

// A release outside the movie's buttons either locks the links of the channel under the pointer or
// unlocks them, as the tracker decides. The host is told both times, so that routing shown
// elsewhere follows: true with the channel on a lock, false with zeros on an unlock.
void TfrmUnitView::PictureMouseUp(QPoint at) {
    if (!Unit() || m_links.OverButton()) {
        return;
    }
    m_picture->MouseFind(at.x(), at.y());
    const TLinkStep step =
        m_links.MouseUp(m_picture->GetMouseGroup(), m_picture->GetMouseChannel());
    if (step.command == TLinkCommand::Unlock) {
        m_picture->ClearLinks();
        if (host.ShowRouting) {
            host.ShowRouting(false, 0, 0);
        }
    } else if (step.command == TLinkCommand::Lock) {
        Run([&] { ShowChannelLinks(step.group, step.channel); });
        if (host.ShowRouting) {
            host.ShowRouting(true, step.group, step.channel);
        }
    }
}

void TfrmUnitView::PictureMouseLeave() {
    // The tracker decides whether leaving the picture clears the links, so that locked ones can
    // stay.
    if (m_links.MouseLeave().command == TLinkCommand::ClearLinks) {
        m_picture->ClearLinks();
    }
}

// Replaces whatever links were drawn before. Group 0 or channel 0, meaning no channel under the
// pointer, therefore simply clears them.
void TfrmUnitView::ShowChannelLinks(int group, int channel) {
    m_picture->ClearLinks();
    if (group == 0 || channel == 0) {
        return;
    }
    // The chosen channel itself is added first and is the only one given the text "True"; the
    // channels it is routed to or from get none.
    m_picture->AddLink(QStringLiteral("True"), group, channel);
    DrawRoutedChannels(shell::GetChannelRouting(Unit(), group, channel, false));
}

void TfrmUnitView::DrawRoutedChannels(const shell::TRoutingMask& mask) {
    struct Span {
        std::uint16_t word;
        int group;
        int first;
        int last;
        int linkOffset;
    };

    const int firstLine = First(grp_L);
    // Each entry pairs one word of the mask with the channel numbers it covers. Lines begin at the
    // unit's first line number: with 9 and a count of 4 they run from 9 to 12. The E group appears
    // twice, with 1 to 12 for the from-bus word and 13 to 24 for the to-bus word.
    const Span spans[] = {
        {mask.Mic, grp_M, 1, Count(grp_M), 0},
        {mask.Line, grp_L, firstLine, firstLine + Count(grp_L) - 1, 0},
        {mask.Output, grp_O, 1, Count(grp_O), 0},
        {mask.TelcoRx, grp_TELCORX, 1, 1, 0},
        {mask.TelcoTx, grp_TELCOTX, 1, 1, 0},
        {mask.BusFrom, grp_E, 1, 12, 0},
        {mask.BusTo, grp_E, 13, 24, 0},
        {mask.Processing, grp_P, 1, 12, 0},
        {mask.Fader, grp_F, 1, 4, 0},
    };
    for (const Span& span : spans) {
        // An empty word has no routed channel, so its whole range can be passed over.
        if (span.word == 0) {
            continue;
        }
        for (int channel = span.first; channel <= span.last; ++channel) {
            if (shell::RoutingMaskHas(mask, span.group, channel)) {
                m_picture->AddLink(QString(), span.group, channel);
            }
        }
    }
}

// Gives null when there is no unit or the model lacks the group, so callers must test the result
// or the interface they take from it.
com::ComPtr<IDispatch> TfrmUnitView::ChannelObjectFor(int group, int channel) const {
    if (!Unit() || !ModelHasGroup(UnitType(), group)) {
        return {};
    }
    // A telephone has one channel per direction, so any number given for these groups is replaced
    // by 1.
    const bool single = group == grp_TELCORX || group == grp_TELCOTX;
    return GetChannel(static_cast<eGroup>(group), static_cast<short>(single ? 1 : channel));
}

// Only microphones, lines and outputs can carry a device, and a nonzero type means that one is
// assigned. In macro mode the answer is always no.
bool TfrmUnitView::HasAVDevice(int group, int channel) const {
    if (channel == 0 || ViewMode() == shell::mtMacro || !Unit()) {
        return false;
    }
    if (group != grp_O && group != grp_M && group != grp_L) {
        return false;
    }
    const auto io =
        GetChannelAs<IQVXIOChannel>(static_cast<eGroup>(group), static_cast<short>(channel));
    return io && ExtTypeOf(*io) != 0;
}

void TfrmUnitView::ClearAVDevice(int group, int channel) {
    // Also stops the call when no device was under the popup, because PreparePopup then stores
    // group 0.
    if (group != grp_O && group != grp_M && group != grp_L) {
        return;
    }
    const com::ComPtr<IDispatch> object = ChannelObjectFor(group, channel);
    if (const auto base = object.As<IQVXBaseObj>()) {
        Check(base->OpenDefault(VARIANT_TRUE, VARIANT_TRUE));
    }
}

void TfrmUnitView::PreparePopup(QPoint at) {
    m_picture->MouseFind(at.x(), at.y());
    const int group = m_picture->GetMouseGroup();
    const int channel = m_picture->GetMouseChannel();
    bool hasDevice = false;
    // If reading the channel fails, hasDevice stays false. The Clear action is then hidden and its
    // target is set to zero.
    Run([&] { hasDevice = HasAVDevice(group, channel); });
    m_clear->setVisible(hasDevice);
    m_clearGroup = hasDevice ? group : 0;
    m_clearChannel = hasDevice ? channel : 0;
    m_eBusLabels->setVisible(ViewMode() == shell::mtPreset);
}

QPoint TfrmUnitView::ToPicture(QPoint viewPoint) const {
    // Drag events give positions relative to the view, whereas DragFind expects them relative to
    // the picture.
    return m_picture->mapFrom(this, viewPoint);
}

// Besides answering, this leaves the target in the picture: DragFind looks only among the groups
// that suit the dragged data, and Drop then reads the group and channel it found.
bool TfrmUnitView::CanDrop(const QMimeData* data, QPoint at) {
    if (!Unit()) {
        return false;
    }
    if (const auto device = shell::AVDeviceFromMime(data)) {
        // The device tree also offers nodes that are not devices, and those cannot be dropped.
        if (device->kind != shell::TAVDeviceNodeData::Kind::Device) {
            return false;
        }
        m_picture->DragFind(at.x(), at.y(), DeviceDropGroups(device->deviceType));
        const int group = m_picture->GetDragGroup();
        // Finding a suitable group is not enough for a device; the unit type and the channel must
        // allow it too.
        return group != 0 && DeviceDropAllowed(UnitType(), group, m_picture->GetDragChannel());
    }
    if (const auto object = shell::ChannelObjectFromMime(data)) {
        m_picture->DragFind(at.x(), at.y(), ObjectDropGroup(object->ObjectType));
        return m_picture->GetDragGroup() != 0;
    }
    return false;
}

void TfrmUnitView::Drop(const QMimeData* data, QPoint at) {
    // Checks again at the drop position, so the target read below belongs to this point and not to
    // the last drag move.
    if (!CanDrop(data, at)) {
        return;
    }
    const int group = m_picture->GetDragGroup();
    const int channel = m_picture->GetDragChannel();
    if (const auto device = shell::AVDeviceFromMime(data)) {
        Run([&] { DropAVDevice(group, channel, device->number, device->deviceType); });
    } else if (const auto object = shell::ChannelObjectFromMime(data)) {
        Run([&] { DropObject(*object, channel); });
    }
}

void TfrmUnitView::DropObject(const shell::TQVXObjectTreeNodeData& node, int channel) {
    // The group comes from the kind of object dropped; only the channel number comes from the
    // position.
    const int group = shell::GroupFromObjectType(node.ObjectType);
    const com::ComPtr<IDispatch> object = ChannelObjectFor(group, channel);
    const auto named = object.As<IQVXChannel>();
    if (!named) {
        return;
    }
    // The channel keeps its own name: it is read before the file is loaded and written back after
    // it, since the file may bring another one.
    const QString name = NameOf(*named);
    const QString path = QString::fromStdString(
        (m_context.directories.ObjectsDir() / node.FileName.toStdString()).string());
    Check(named->OpenDocument(path.toStdU16String(), VARIANT_TRUE, VARIANT_TRUE));
    Check(named->put_Name(name.toStdU16String()));
    // Property 0 names no single value, so DataChanged rereads the whole channel.
    Check(named->FireDataChanged(static_cast<ePropertyOrd>(0)));
}

// Assigns a device from the database to one channel, or to several that the user picks. A device
// with fewer than two channels goes straight to the drop target. One with two or more, such as 1
// input and 1 output, opens the assignment dialog first.
void TfrmUnitView::DropAVDevice(int group, int channel, int deviceId, int deviceType) {
    const QSqlDatabase database =
        QSqlDatabase::database(QString::fromLatin1(shell::TSystemSettings::kDatabaseName));
    const std::optional<TAVDeviceRow> row = ReadAVDevice(database, deviceId);
    if (!row) {
        throw std::runtime_error(kDeviceNotFoundText);
    }
    // Runs before the first write, so that a row it rejects by throwing leaves the channels
    // untouched.
    CheckExtTexts(*row);
    const TAVDeviceChannels channels = DeviceChannels(*row, deviceType);
    const auto announce = [this](int g, int c) {
        if (const auto base = ChannelObjectFor(g, c).As<IQVXBaseObj>()) {
            Check(base->FireDataChanged(static_cast<ePropertyOrd>(0)));
        }
    };
    if (channels.inputs + channels.outputs < 2) {
        const auto io =
            GetChannelAs<IQVXIOChannel>(static_cast<eGroup>(group), static_cast<short>(channel));
        if (!io) {
            return;
        }
        const auto mic = io.As<IQVXMIC>();
        // A device of type 1 on a microphone channel takes the path that can ask for the distance;
        // on a line or output the mic pointer is null and the plain gains are used. A false result
        // ends the drop before the device type or its properties are written.
        const bool ok = row->Type == 1 && mic
                            ? ApplyMicrophoneSettings(*mic, *row, host.AskMicDistance)
                            : ApplyDeviceGains(*io, group, *row);
        if (!ok) {
            return;
        }
        m_picture->WriteExtType(group, channel, row->Type);
        SetExtProperties(*io, group, *row);
        // Comes last, so that whoever rereads the channel finds both the gains and the device
        // properties in place.
        announce(group, channel);
        return;
    }
    const std::optional<TDropAssignments> assignments =
        host.AskAssignment(row->Name, *Unit(), channels.outputs, channels.inputs, channel, group);
    // Without assignments, for instance when the user cancels, nothing has been written yet and
    // the drop simply ends.
    if (!assignments) {
        return;
    }
    for (const TDropChannel& slot : *assignments) {
        // Group 0 marks a device channel that was not given a place on the unit.
        if (slot.group == 0) {
            continue;
        }
        const auto io = GetChannelAs<IQVXIOChannel>(static_cast<eGroup>(slot.group),
                                                    static_cast<short>(slot.channel));
        m_picture->WriteExtType(slot.group, slot.channel, row->Type);
        SetExtProperties(*io, slot.group, *row);
        ApplyDeviceGains(*io, slot.group, *row);
        announce(slot.group, slot.channel);
    }
}

void TfrmUnitView::resizeEvent(QResizeEvent* event) {
    shell::TfrmQVXView::resizeEvent(event);
    m_picture->resize(FitPicture(event->size()));
}

void TfrmUnitView::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    // Only in configuration mode; on return from a context SetContext sets the help topic itself.
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmUnitView::dragEnterEvent(QDragEnterEvent* event) {
    if (CanDrop(event->mimeData(), ToPicture(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmUnitView::dragMoveEvent(QDragMoveEvent* event) {
    // Repeated for each move, because whether the drop is allowed depends on the channel now under
    // the pointer.
    if (CanDrop(event->mimeData(), ToPicture(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmUnitView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_picture->DragFind(0, 0, QString());
    shell::TfrmQVXView::dragLeaveEvent(event);
}

void TfrmUnitView::dropEvent(QDropEvent* event) {
    // Must run before the DragFind call below, which replaces the target that Drop reads from the
    // picture.
    Drop(event->mimeData(), ToPicture(event->position().toPoint()));
    m_picture->DragFind(0, 0, QString());
    event->acceptProposedAction();
}

}  // namespace views
