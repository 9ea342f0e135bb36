/*
 * Provides the common behaviour of a channel strip: its name, preset inclusion, context menu, drag
 * and drop, and its link to the unit. CreateChannel or CreateObjectChannel binds a unit, group and
 * channel and fills the widgets; Activate then registers listener filters, and incoming notices
 * return through ListenerData to RefreshProperty. User edits travel the other way, through
 * WriteProperty or a dedicated handler, to the channel object and are then announced. An update
 * count tells the two directions apart, so that a refresh is not written back. A primary strip
 * also places companion strips beside itself and passes binding, mode and activation on to them.
 */
#include "console/views/base_channel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <optional>
#include <stdexcept>

#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/dll_res.h"
#include "console/shell/drag_objects.h"
#include "console/shell/form_bases.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/matrix_channel.h"
#include "console/views/strip_placement.h"
#include "console/views/unit_notice.h"
#include "service/idl/site_interfaces.h"

namespace views {

namespace {

BSTR ToBstr(const QString& text) {
    return text.toStdU16String();
}

constexpr int kNameLength = 16;

// A macro records while the unit's site has a macro number to record into.
bool SiteRecordsMacro(IQVXUnitObj& unit) {
    // A unit without a parent, or with a parent that is not an IQVXSite, leaves the number at 0
    // and counts as not recording.
    com::ComPtr<IDispatch> parent;
    shell::Check(unit.get_Parent(parent.ReleaseAndGetAddressOf()));
    const com::ComPtr<IQVXSite> site = parent ? parent.As<IQVXSite>() : nullptr;
    int macro = 0;
    if (site) {
        shell::Check(site->get_MacroRecord(&macro));
    }
    return macro > 0;
}

}  // namespace

TfrmBaseChannel::TfrmBaseChannel(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 QSize designSize,
                                 QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_ui(ui),
      m_nameLabel(new QLabel(QStringLiteral("Channel Name"), this)),
      m_includeInPreset(new QCheckBox(QStringLiteral("Include in preset"), this)),
      m_nameEdit(new QLineEdit(this)),
      m_popupMenu(new QMenu(this)),
      m_export(m_popupMenu->addAction(QStringLiteral("Export as object"))),
      m_applyToAll(m_popupMenu->addAction(QStringLiteral("Apply to all"))) {
    setFixedSize(designSize);
    setAcceptDrops(true);
    QFont font(m_ui.FontName);
    font.setPixelSize(9);
    setFont(font);
    shell::SetFormColor(*this, m_ui.FormColor);

    m_nameLabel->setObjectName(QStringLiteral("lblName"));
    m_nameLabel->setGeometry(6, 4, 200, 14);
    // Name, edit and preset box start hidden; SetupControls and RefreshPresetInclude decide later
    // which of them appear.
    m_nameLabel->hide();
    m_includeInPreset->setObjectName(QStringLiteral("ckbIncludeInPreset"));
    m_includeInPreset->setGeometry(1, 1, 100, 20);
    m_includeInPreset->hide();
    m_nameEdit->setObjectName(QStringLiteral("edtName"));
    m_nameEdit->setGeometry(6, 20, 120, 18);
    m_nameEdit->setMaxLength(kNameLength);
    // White also while disabled. A palette, not a style sheet: a widget with a style sheet
    // keeps the font it had when the strip's font is scaled for larger text.
    QPalette editColours = m_nameEdit->palette();
    editColours.setColor(QPalette::Base, Qt::white);
    m_nameEdit->setPalette(editColours);
    m_nameEdit->hide();
    // Routes key presses through eventFilter, which refuses characters a name may not hold.
    m_nameEdit->installEventFilter(this);

    // Connected to clicked, which setChecked does not emit, so RefreshPresetInclude can set the
    // box without writing to the preset.
    connect(m_includeInPreset, &QCheckBox::clicked, this, [this] { IncludeInPresetClicked(); });
    // Emitted on Enter and when the focus leaves. The slots go through Guarded because an
    // exception must not escape into Qt's event delivery.
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] { CommitName(); });
    });
    connect(m_applyToAll, &QAction::triggered, this, [this] { Guarded([this] { ApplyToAll(); }); });
    connect(m_export, &QAction::triggered, this, [this] { Guarded([this] { ExportClicked(); }); });
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                Guarded([&] { ListenerData(notice, propId); });
            });
    connect(&m_listener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality quality) {
                Guarded([&] { ListenerQuality(quality); });
            });
}

TfrmBaseChannel::~TfrmBaseChannel() {
    // A name edit that holds the focus finishes its editing while the widgets go down, after
    // this body: by then there is no strip to write the name.
    disconnect(m_nameEdit, nullptr, this, nullptr);
    // The derived parts are gone by now: only the base's own deactivation runs.
    if (m_active) {
        TfrmBaseChannel::ClearFilters();
        m_active = false;
    }
    CloseCompanions();
    m_listener.Disconnect();
}

// A null unit is refused before any member changes. The identity members are set ahead of
// BindChannelObject and SetupControls, as both read them, the latter to bind the companions as
// well.
void TfrmBaseChannel::CreateChannel(
    IQVXUnitObj* unit, eGroup group, TStripRole role, short channel, bool primary) {
    if (!unit) {
        throw std::invalid_argument("TfrmBaseChannel.CreateChannel: Unit Interface is nil");
    }
    m_unit = unit;
    m_preset = nullptr;
    // This only connects the listener; the filters follow in RegisterFilters when the strip is
    // activated.
    m_listener.ConnectTo(*unit);
    m_role = role;
    m_group = group;
    m_channel = channel;
    m_primary = primary;
    m_isLibraryObject = false;
    BindChannelObject();
    m_nameLabel->setText(
        QStringLiteral("%1 %2").arg(shell::GroupName(group), shell::ChannelLabel(group, channel)));
    SetupControls();
    RefreshPresetInclude();
    // While the guard lives, WriteProperty drops its writes, so filling the widgets does not send
    // their values back to the unit.
    UpdatingGuard updating(*this);
    RefreshAll();
}

// Binds a strip that stands alone: the listener is not connected here, and with m_primary false
// SetupCompanions removes any companions. The role srDestination keeps RefreshPresetInclude from
// showing the preset box.
void TfrmBaseChannel::CreateObjectChannel(IQVXUnitObj& unit,
                                          eGroup group,
                                          short channel,
                                          bool readOnly) {
    m_unit = &unit;
    m_preset = nullptr;
    m_role = srDestination;
    m_group = group;
    m_channel = channel;
    m_primary = false;
    m_isLibraryObject = readOnly;
    BindChannelObject();
    SetupControls();
    RefreshPresetInclude();
    UpdatingGuard updating(*this);
    RefreshAll();
}

void TfrmBaseChannel::Rebind(
    IQVXUnitObj* unit, eGroup group, TStripRole role, short channel, bool primary) {
    // Activate would start with a Deactivate once m_active is set, so the inactive case runs the
    // activation steps itself.
    if (!m_active) {
        m_active = true;
        CreateChannel(unit, group, role, channel, primary);
        DoActivate();
        ActivateCompanions(true);
        return;
    }
    // The filters of the old binding are dropped before CreateChannel replaces the unit and
    // channel they belong to.
    Deactivate();
    CreateChannel(unit, group, role, channel, primary);
    Activate();
}

void TfrmBaseChannel::Activate() {
    // Activating twice therefore amounts to a restart.
    if (m_active) {
        Deactivate();
    }
    m_active = true;
    DoActivate();
    ActivateCompanions(true);
}

void TfrmBaseChannel::Deactivate() {
    if (m_active) {
        DoDeactivate();
        ActivateCompanions(false);
        m_active = false;
    }
}

void TfrmBaseChannel::SetMode(TModeType mode) {
    m_mode = mode;
    // CommitName tests this read-only state, so it blocks the write as well as the typing.
    m_nameEdit->setReadOnly(mode == mtMacro || m_isLibraryObject);
    for (const QPointer<TfrmBaseChannel>& companion : m_companions) {
        if (companion) {
            companion->SetMode(mode);
        }
    }
}

void TfrmBaseChannel::RefreshAll() {
    RefreshProperty(PRP_ALL);
}

void TfrmBaseChannel::SetUpdating(bool enter) {
    // A count and not a flag, because guards nest: CreateChannel holds one while
    // RefreshPresetInclude takes another, giving 1, 2, 1, 0. Updating ends with the outermost
    // guard, and a surplus leave stops at 0.
    m_updateCount = std::max(0, m_updateCount + (enter ? 1 : -1));
}

void TfrmBaseChannel::DoActivate() {
    // The refresh picks up what changed while no filters were registered.
    RefreshAll();
    RegisterFilters();
}

void TfrmBaseChannel::DoDeactivate() {
    ClearFilters();
}

void TfrmBaseChannel::SetControlsEnabled(bool enabled) {
    if (m_isMatrixStrip) {
        return;
    }
    // Looks at direct children, and below at the direct children of group boxes. The popup menu is
    // a child widget too, so it is enabled and disabled with the rest.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The preset box is passed over so that an excluded channel can still be included again.
        if (control == m_includeInPreset || !CanEnableControl(*control, enabled)) {
            continue;
        }
        control->setEnabled(enabled);
        if (qobject_cast<QGroupBox*>(control)) {
            for (QWidget* inner :
                 control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // Set on the inner controls explicitly, so each can be exempted by
                // CanEnableControl even when its group box is not.
                if (CanEnableControl(*inner, enabled)) {
                    inner->setEnabled(enabled);
                }
            }
        }
    }
}

void TfrmBaseChannel::SetupControls() {
    m_nameLabel->setVisible(!m_isMatrixStrip);
    m_nameEdit->setVisible(!m_isMatrixStrip);
    // Must follow the setVisible calls, since ShowAsObject hides the name label again.
    if (m_isLibraryObject) {
        ShowAsObject();
    }
    SetupCompanions();
}

void TfrmBaseChannel::SetupCompanions() {
    if (!m_primary) {
        CloseCompanions();
        return;
    }
    const std::vector<TStripRole> roles = CompanionRoles(m_group);
    m_companions.resize(roles.size());
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // A slot is empty when it is new or when its widget was deleted elsewhere, which clears
        // the QPointer. Existing companions are kept and bound again.
        if (!m_companions[i]) {
            // The companion becomes a sibling, a child of this strip's parent, because it lies
            // outside the strip's own area.
            m_companions[i] = new TfrmMatrixChannel(m_context, m_ui, parentWidget());
        }
        TfrmBaseChannel& companion = *m_companions[i];
        companion.move(x(), PlacedTop(roles[i], y(), height(), companion.height()));
        // Passing false for primary ends the recursion: the companion's own SetupCompanions
        // creates no further strips.
        companion.CreateChannel(m_unit.Get(), m_group, roles[i], m_channel, false);
        companion.show();
    }
}

// As siblings, the companions would outlive this strip if they were not deleted here. A companion
// already destroyed gives a null pointer, for which delete does nothing.
void TfrmBaseChannel::CloseCompanions() {
    for (const QPointer<TfrmBaseChannel>& companion : m_companions) {
        delete companion.data();
    }
    m_companions.clear();
}

void TfrmBaseChannel::ActivateCompanions(bool activate) {
    for (const QPointer<TfrmBaseChannel>& companion : m_companions) {
        if (companion && activate) {
            companion->Activate();
        } else if (companion) {
            companion->Deactivate();
        }
    }
}

void TfrmBaseChannel::RegisterFilters() {
    // Starts from an empty list, so registering again does not double the notices.
    m_listener.Clear();
    const QString name = QStringLiteral("BChl: NAME");
    AddFilter(m_group, m_channel, PRP_NAME, name);
    AddFilter(m_group, m_channel, PRP_CHILDNAME, QStringLiteral("BChl: CNAME"));
    // Preset and status notices are not bound to this strip's channel, so they are registered
    // under the groups grp_S and grp_X with 255 as the channel.
    AddFilter(grp_S, 255, PRP_QVXPRESET, QStringLiteral("BChl: PRESET"));
    AddFilter(grp_X, 255, PRP_STATUS, QStringLiteral("BChl: STATUS"));
    AddFilter(grp_S, 255, PRP_STATUS, QStringLiteral("BChl: STATUS"));
    AddFilter(grp_X, 255, PRP_STATUSROW, QStringLiteral("BChl: SROW"));
    AddFilter(grp_S, 255, PRP_STATUSROW, QStringLiteral("BChl: SROW"));
    const UnitAddress address = AddressOf(*m_unit);
    m_listener.AddQualityFilterS(
        address.typeId, address.deviceId, grp_UNKNOWN, 0, 0, QStringLiteral("Chnl: Quality"));
    m_filtersRegistered = true;
}

void TfrmBaseChannel::ClearFilters() {
    m_listener.Clear();
    m_filtersRegistered = false;
}

// The branches are independent and PRP_ALL runs all three. The preset comes first, because it
// fetches the m_preset that IsIncludedInPreset reads in the status branch.
void TfrmBaseChannel::RefreshProperty(ePropertyOrd propId) {
    if (propId == PRP_ALL || propId == PRP_QVXPRESET) {
        RefreshPresetInclude();
    }
    if ((propId == PRP_ALL || propId == PRP_STATUS) && m_unit) {
        VARIANT_BOOL presetMode = VARIANT_FALSE;
        shell::Check(m_unit->get_PresetMode(&presetMode));
        // Outside preset mode nothing is done here; RefreshPresetInclude has the controls enabled
        // in that case.
        if (presetMode) {
            SetControlsEnabled(IsIncludedInPreset());
        }
    }
    if (propId == PRP_ALL || propId == PRP_NAME || propId == PRP_CHILDNAME) {
        RefreshName();
    }
}

bool TfrmBaseChannel::CanEnableControl(const QWidget&, bool) const {
    return true;
}

void TfrmBaseChannel::ShowAsObject() {
    m_popupMenu->setEnabled(false);
    m_nameLabel->hide();
    m_nameEdit->setReadOnly(true);
}

void TfrmBaseChannel::ListenerData(const shell::ListenerNotice&, ePropertyOrd propId) {
    // Keeps widget changes caused by a notice from being written back and announced again.
    UpdatingGuard updating(*this);
    if (propId == PRP_ALL) {
        RefreshAll();
    } else {
        RefreshProperty(propId);
    }
}

// The base does nothing on a change of quality.
void TfrmBaseChannel::ListenerQuality(eQuality) {}

void TfrmBaseChannel::WriteProperty(ePropertyOrd propId, const std::function<void()>& put) {
    // Drops the write without an error, either during a refresh or when the strip has no channel
    // object.
    if (IsUpdating() || !m_channelObject) {
        return;
    }
    // Declared outside the condition so that the suspension, when wanted, covers both the write
    // and its announcement.
    std::optional<SuspendedHandler> suspended;
    if (m_writesDetached) {
        suspended.emplace(m_listener);
    }
    // A put that throws skips the announcement, so listeners do not hear of a change that was
    // refused.
    put();
    shell::Check(m_channelObject->FireDataChanged(propId));
}

void TfrmBaseChannel::WriteGuarded(ePropertyOrd propId, const std::function<void()>& put) {
    Guarded([&] { WriteProperty(propId, put); });
}

void TfrmBaseChannel::Guarded(const std::function<void()>& body) {
    shell::Guarded(m_context.prompter, body);
}

void TfrmBaseChannel::AddFilter(eGroup group,
                                short channel,
                                ePropertyOrd propId,
                                const QString& name) {
    const UnitAddress address = AddressOf(*m_unit);
    m_listener.AddDataFilterS(address.typeId, address.deviceId, group, channel, 255, propId, name);
}

void TfrmBaseChannel::WireConfiguration(controls::TLedSwitch& lamp,
                                        ePropertyOrd propId,
                                        std::function<bool()> state) {
    // The closure is stored in the lamp it refers to, so that reference lasts as long as the
    // closure. state is not called while there is no channel object.
    lamp.OnChangeUser = [this, &lamp, propId, state = std::move(state)] {
        Guarded([&] { OpenConfiguration(lamp, m_channelObject && state(), propId); });
    };
}

void TfrmBaseChannel::OpenConfiguration(QAbstractButton& lamp, bool state, ePropertyOrd propId) {
    // The click has already flipped the lamp. It is set back to the given state with its signals
    // blocked, so a click opens the configuration without appearing to switch anything.
    const QSignalBlocker blocker(lamp);
    lamp.setChecked(state);
    if (m_context.entryPoints.ShowChannelConfig && m_unit) {
        m_context.entryPoints.ShowChannelConfig(*m_unit, m_group, m_channel, propId);
    }
}

bool TfrmBaseChannel::MetersLive() const {
    if (!m_unit) {
        return false;
    }
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    VARIANT_BOOL unitComm = VARIANT_FALSE;
    shell::Check(m_unit->get_HasComm(&hasComm));
    shell::Check(m_unit->get_UnitComm(&unitComm));
    // The qualifier is needed because this member hides the free function of the same name.
    return views::MetersLive(hasComm != VARIANT_FALSE, unitComm != VARIANT_FALSE, m_mode);
}

// Unlike BindChannelObject, a failed lookup gives null and does not throw, which lets ApplyToAll
// skip that channel.
com::ComPtr<IQVXChannel> TfrmBaseChannel::ChannelOf(eGroup group, short channel) const {
    com::ComPtr<IDispatch> object;
    if (!m_unit ||
        FAILED(m_unit->get_GetChannelObject(channel, group, object.ReleaseAndGetAddressOf())) ||
        !object) {
        return nullptr;
    }
    return object.As<IQVXChannel>();
}

// Leaves m_channelObject null when the unit type and group have no channel to bind, or when the
// object lacks IQVXChannel. The writing, naming and drop code tests for that null.
void TfrmBaseChannel::BindChannelObject() {
    m_channelObject = nullptr;
    LONG typeId = 0;
    shell::Check(m_unit->get_TypeID(&typeId));
    if (!BindsChannel(typeId, m_group)) {
        return;
    }
    // These two groups have one object for the whole group: a strip with m_channel 3 still asks
    // for channel 1.
    const bool single = m_group == grp_TELCOTX || m_group == grp_TELCORX;
    com::ComPtr<IDispatch> object;
    shell::Check(m_unit->get_GetChannelObject(
        single ? short{1} : m_channel, m_group, object.ReleaseAndGetAddressOf()));
    if (object) {
        m_channelObject = object.As<IQVXChannel>();
    }
}

void TfrmBaseChannel::RefreshPresetInclude() {
    UpdatingGuard updating(*this);
    VARIANT_BOOL presetMode = VARIANT_FALSE;
    if (m_unit) {
        shell::Check(m_unit->get_PresetMode(&presetMode));
    }
    // Outside preset mode the box goes, the controls are enabled and the preset is released.
    if (!presetMode) {
        m_includeInPreset->hide();
        SetControlsEnabled(true);
        m_preset = nullptr;
        return;
    }
    LONG typeId = 0;
    shell::Check(m_unit->get_TypeID(&typeId));
    // For a type ID outside this range m_preset is left as it stands.
    if (typeId >= ID_QVXTykUnit && typeId <= ID_DovranceMorkUnit) {
        short listener = -1;
        shell::Check(m_unit->get_PresetListener(&listener));
        // While the unit saves itself as a preset the listener names none (-1).
        m_preset = nullptr;
        if (listener > 0) {
            shell::Check(m_unit->get_QVXPreset(listener, m_preset.ReleaseAndGetAddressOf()));
        }
    }
    const bool included = IsIncludedInPreset();
    // The box belongs to source strips; among matrix strips, just those of grp_P and grp_F show
    // it.
    if (m_role == srSource && (!m_isMatrixStrip || m_group == grp_P || m_group == grp_F)) {
        if (m_group == grp_P || m_group == grp_F) {
            m_includeInPreset->setGeometry(1, 16, 70, 20);
            m_includeInPreset->setText(QStringLiteral("In preset"));
        }
        m_includeInPreset->setChecked(included);
        m_includeInPreset->show();
    }
    // Comes after the preset has been fetched: an excluded channel shows its controls disabled,
    // with the box still usable.
    SetControlsEnabled(included);
}

// A source has its own row in the preset and reads that row's flag. A destination has none, so it
// gathers the state of each row towards itself and leaves the verdict to DestinationIncluded.
// Without a preset the answer is false.
bool TfrmBaseChannel::IsIncludedInPreset() const {
    if (!m_preset) {
        return false;
    }
    if (m_role == srSource) {
        short row = -1;
        shell::Check(m_preset->get_GetRowIndex(m_channel, m_group, &row));
        VARIANT_BOOL include = VARIANT_FALSE;
        shell::Check(m_preset->get_PresetInclude(row, &include));
        return include != VARIANT_FALSE;
    }
    short rows = 0;
    shell::Check(m_preset->get_NumRows(&rows));
    std::vector<PresetRowStatus> statuses;
    for (short row = 0; row < rows; ++row) {
        PresetRowStatus status;
        VARIANT_BOOL include = VARIANT_FALSE;
        shell::Check(m_preset->get_PresetInclude(row, &include));
        status.included = include != VARIANT_FALSE;
        // The crosspoint is read for included rows alone. The other rows are still added with
        // their default status, so the index in the list stays the row number.
        if (status.included) {
            eGroup rowGroup = grp_UNKNOWN;
            short rowChannel = 0;
            eMatrixStatus value{};
            shell::Check(m_preset->get_GetRowGroup(row, &rowGroup));
            shell::Check(m_preset->get_GetRowChannel(row, &rowChannel));
            // The row's channel and group come first, then this strip's as the destination.
            shell::Check(m_preset->get_Status(rowChannel, rowGroup, m_channel, m_group, &value));
            status.status = value;
        }
        statuses.push_back(status);
    }
    return DestinationIncluded(statuses);
}

void TfrmBaseChannel::RefreshName() {
    // The name of a library object is left as it is, and so is the edit when no channel is bound.
    if (m_isLibraryObject || !m_channelObject) {
        return;
    }
    BSTR name;
    shell::Check(m_channelObject->get_Name(&name));
    // setText does not emit editingFinished, so this does not lead back into CommitName.
    m_nameEdit->setText(shell::FromBstr(name));
}

void TfrmBaseChannel::IncludeInPresetClicked() {
    if (IsUpdating() || !m_preset) {
        return;
    }
    Guarded([this] {
        const bool checked = m_includeInPreset->isChecked();
        short row = -1;
        shell::Check(m_preset->get_GetRowIndex(m_channel, m_group, &row));
        // Written before the controls change, so a refusal leaves them in their former state and
        // announces nothing.
        shell::Check(m_preset->put_PresetInclude(row, checked ? VARIANT_TRUE : VARIANT_FALSE));
        SetControlsEnabled(checked);
        shell::Check(m_preset->FireDataChanged(PRP_STATUS));
        shell::Check(m_preset->FireDataChanged(PRP_STATUSROW));
    });
}

void TfrmBaseChannel::CommitName() {
    // Finishing an edit that is read-only, as in macro mode, writes nothing.
    if (!m_channelObject || m_nameEdit->isReadOnly()) {
        return;
    }
    const QString name = m_nameEdit->text();
    if (!IsValidChannelName(name)) {
        // The stored name is put back before the message appears: the message takes the focus,
        // which can finish the edit again, and by then the rejected text is gone.
        RefreshName();
        m_context.prompter.MessageForm(QString::fromLatin1(kSeparatorInNameText),
                                       QStringLiteral("Error"),
                                       shell::kMbOk | shell::kMbIconError,
                                       true);
        return;
    }
    // Stays in force to the end of the function, so the strip does not react to its own
    // announcement.
    SuspendedHandler suspended(m_listener);
    shell::Check(m_channelObject->put_Name(ToBstr(name)));
    AnnounceChange(m_listener, *m_unit, m_group, m_channel, 0, PRP_CHILDNAME);
}

// Worked out at each opening, since macro recording and the preset can change in between. Apply to
// all is disabled while a macro records; export disappears while a preset is bound or when no
// export entry point is supplied.
void TfrmBaseChannel::PreparePopupMenu() {
    m_applyToAll->setVisible(OffersApplyToAll(m_group));
    m_applyToAll->setEnabled(!m_unit || !SiteRecordsMacro(*m_unit));
    m_export->setVisible(!m_preset && static_cast<bool>(m_context.entryPoints.ShowExportChannel));
}

// Asks first, copies this channel once and pastes it into the targets one after another. A failed
// call ends the loop, and channels already pasted keep their new settings.
void TfrmBaseChannel::ApplyToAll() {
    if (!m_channelObject) {
        return;
    }
    const QString group = shell::GroupName(m_group);
    const QString question = QStringLiteral("Apply %1 %2 to all %3 channels?")
                                 .arg(group, shell::ChannelLabel(m_group, m_channel), group);
    if (m_context.prompter.MessageForm(
            question, QStringLiteral("Confirm"), shell::kMbYesNo | shell::kMbIconQuestion, true) !=
        shell::kIdYes) {
        return;
    }
    shell::Check(m_channelObject->Copy(VARIANT_TRUE, VARIANT_TRUE));
    const auto count = [this](eGroup group) {
        short value = 0;
        shell::Check(m_unit->get_ChannelCount(group, &value));
        return int{value};
    };
    short first = 0;
    shell::Check(m_unit->get_FirstChannel(m_group, &first));
    // Numbers in grp_L run on after those of grp_M, so with 8 and 4 channels the last one is 12,
    // not 4.
    const int last = m_group == grp_L ? count(grp_M) + count(grp_L) : count(m_group);
    for (const int channel : ApplyToAllTargets({first, last}, m_channel)) {
        const com::ComPtr<IQVXChannel> target = ChannelOf(m_group, static_cast<short>(channel));
        if (!target) {
            continue;
        }
        // The name is read before the paste and put back after it, so each target keeps its own
        // name and takes over just the settings.
        BSTR name;
        shell::Check(target->get_Name(&name));
        shell::Check(target->Paste(VARIANT_TRUE));
        shell::Check(target->put_Name(name));
        shell::Check(target->FireDataChanged(PRP_CHILDNAME));
    }
}

void TfrmBaseChannel::ExportClicked() {
    if (m_channelObject && m_context.entryPoints.ShowExportChannel) {
        m_context.entryPoints.ShowExportChannel(*m_channelObject, 0);
    }
}

// Accepts an object whose type equals the type ID of the bound channel. The ID is compared after a
// successful read only; a failed read refuses the drag without throwing, which matters because
// this runs on each drag move.
bool TfrmBaseChannel::AcceptsDrag(const QMimeData* mime) const {
    if (!m_channelObject) {
        return false;
    }
    const std::optional<shell::TQVXObjectTreeNodeData> node = shell::ChannelObjectFromMime(mime);
    LONG typeId = 0;
    return node && SUCCEEDED(m_channelObject->get_TypeID(&typeId)) && node->ObjectType == typeId;
}

void TfrmBaseChannel::DropObjectFile(const QString& fileName) {
    // Opening the document may replace the name, so the channel's present one is saved and
    // restored around it.
    BSTR name;
    shell::Check(m_channelObject->get_Name(&name));
    const std::filesystem::path path =
        m_context.directories.ObjectsDir() / fileName.toStdU16String();
    shell::Check(m_channelObject->OpenDocument(path.u16string(), VARIANT_TRUE, VARIANT_TRUE));
    shell::Check(m_channelObject->put_Name(name));
    // The document may touch any setting, hence PRP_ALL and not a single property.
    shell::Check(m_channelObject->FireDataChanged(PRP_ALL));
}

void TfrmBaseChannel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Loaded at the first paint and kept for later ones. A picture ID of 0 means that the strip
    // has no picture.
    if (m_picture.isNull() && m_context.dllRes && PictureId() != 0) {
        m_picture = m_context.dllRes->LoadBitmap(PictureId());
    }
    if (!m_picture.isNull()) {
        // In the forms' pixels, as the name and its box it lies behind.
        painter.drawPixmap(
            QRect(QPoint(0, 0), controls::FormScaling::ForWidget(*this, m_picture.size())),
            m_picture);
    }
    if (m_isMatrixStrip) {
        return;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(m_primary ? shell::ColorFromBgr(m_ui.SelectedFrameColor) : QColor(Qt::white));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // shrunk to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmBaseChannel::contextMenuEvent(QContextMenuEvent* event) {
    // SetControlsEnabled can disable the menu along with the controls; no menu opens then.
    if (!m_popupMenu->isEnabled()) {
        return;
    }
    PreparePopupMenu();
    // popup returns at once; the choice arrives later through the triggered connections made in
    // the constructor.
    m_popupMenu->popup(event->globalPos());
}

void TfrmBaseChannel::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmBaseChannel::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmBaseChannel::dropEvent(QDropEvent* event) {
    // Tested again at the drop. The dereference below relies on this test having found an object
    // in the same data.
    if (!AcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QString fileName = shell::ChannelObjectFromMime(event->mimeData())->FileName;
    Guarded([&] { DropObjectFile(fileName); });
}

bool TfrmBaseChannel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // A null result marks a refused character, and returning true swallows the key. Keys
        // without text, such as the arrows, pass through. Pasted text does not come this way,
        // which is why CommitName checks the whole name.
        if (text.size() == 1 && shell::NameCharFilter(text.front()).isNull()) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace views
