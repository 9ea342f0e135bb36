/*
 * Lets the user choose the reference of each microphone channel and the output tracked by each
 * virtual reference, beside a matrix grid and an expansion panel. UnitChanged fits the form to the
 * unit type, fills the lists and registers listener filters; later change notices reach
 * RefreshProperty, which rereads just the affected part. User choices travel the other way, from a
 * list to the unit, with the listener suspended. A preset set as context decides which rows are
 * enabled. The lists and m_items must be built before a selection can be looked up in them.
 */
#include "console/processing/refs/aec_ref_builder.h"

#include "console/processing/refs/expansion_refs.h"
#include "console/processing/refs/redraw_lock.h"
#include "console/shell/console_context.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/user_interface.h"
#include "console/views/suspended_handler.h"
#include "console/views/unit_notice.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"

namespace processing {

namespace {

using P = AECRefBuilderPresenter;

constexpr double kLevelStep = 0.5;
constexpr int kLabelSize = 80;

short Count(IQVXUnitObj& unit, eGroup group) {
    short count = 0;
    shell::Check(unit.get_ChannelCount(group, &count));
    return count;
}

// Channels are numbered from 1, so the name at index k belongs to channel k + 1. ReferenceItems
// and TrackingItems receive the names in this order.
QStringList Names(IQVXUnitObj& unit, eGroup group) {
    QStringList names;
    for (short n = 1; n <= Count(unit, group); ++n) {
        BSTR name;
        shell::Check(unit.get_ChildLookup(group, n, &name));
        names << QString::fromStdU16String(name);
    }
    return names;
}

com::ComPtr<IQVXMIC> Mic(IQVXUnitObj& unit, short number) {
    com::ComPtr<IQVXMIC> mic;
    shell::Check(unit.get_QVXMIC(number, mic.ReleaseAndGetAddressOf()));
    return mic;
}

com::ComPtr<IQVXVirtualRef> VirtualRef(IQVXUnitObj& unit, short number) {
    com::ComPtr<IQVXVirtualRef> ref;
    shell::Check(unit.get_QVXVirtualRef(number, ref.ReleaseAndGetAddressOf()));
    return ref;
}

void SetRowEnabled(QLabel& label, QComboBox& list, bool enabled) {
    label.setEnabled(enabled);
    list.setEnabled(enabled);
}

}  // namespace

// Creates the widgets and connections once for the largest layout; ArrangeRows later hides the
// microphone rows that a unit type does not use. The row number captured by each handler starts at
// 1, while the arrays start at 0.
TfrmAECRefBuilder::TfrmAECRefBuilder(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : shell::TfrmQVXView(parent),
      m_context(context),
      m_spacing(ui.Spacing),
      m_adapter(context.prompter),
      m_grid(context.prompter, context.timers, this) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating AEC Reference Builder form"));
    }
    const QColor formColor = shell::ColorFromBgr(ui.FormColor);
    QPalette palette = m_grid.palette();
    palette.setColor(QPalette::Window, formColor);
    m_grid.setPalette(palette);
    m_grid.SetShowVirtualChannels(true);
    m_grid.SetShowToolButton(false);
    m_grid.SetIncrement(kLevelStep);
    m_grid.SetLabelSize(kLabelSize);
    m_grid.SetMatrixAdapter(&m_adapter);

    m_leftSection = new QWidget(this);
    m_leftSection->setObjectName(QStringLiteral("panLeftSection"));
    m_leftSection->setAutoFillBackground(true);
    m_leftSection->setPalette(palette);
    m_referencesBox = new QGroupBox(QStringLiteral(" AEC References "), m_leftSection);
    m_referencesBox->setObjectName(QStringLiteral("gbAECReferences"));
    m_spacer = new QWidget(m_leftSection);
    m_spacer->setObjectName(QStringLiteral("pnlSpacer"));
    m_trackingBox = new QGroupBox(QStringLiteral(" Output Gain Tracking "), m_leftSection);
    m_trackingBox->setObjectName(QStringLiteral("cboOutputLeveltracking"));
    for (int mic = 1; mic <= kAecMicRows; ++mic) {
        const auto k = static_cast<std::size_t>(mic - 1);
        m_micLabels[k] = new QLabel(QStringLiteral("Mic Channel %1").arg(mic), m_referencesBox);
        m_micLists[k] = new QComboBox(m_referencesBox);
        m_micLists[k]->setObjectName(QStringLiteral("cboMicChannel%1").arg(mic));
        // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so
        // filling or reselecting a list from the unit does not write the value back.
        connect(m_micLists[k], &QComboBox::activated, this, [this, mic] {
            shell::Guarded(m_context.prompter, [&] { MicChannelSelectionChange(mic); });
        });
    }
    for (int ref = 1; ref <= kAecVirtualRefRows; ++ref) {
        const auto k = static_cast<std::size_t>(ref - 1);
        m_virtualLabels[k] = new QLabel(QStringLiteral("Virtual Ref. %1").arg(ref), m_trackingBox);
        m_virtualLists[k] = new QComboBox(m_trackingBox);
        m_virtualLists[k]->setObjectName(QStringLiteral("cboVirtRef%1").arg(ref));
        connect(m_virtualLists[k], &QComboBox::activated, this, [this, ref] {
            shell::Guarded(m_context.prompter, [&] { VirtualRefChange(ref); });
        });
    }
    m_expansionRefs = new TfrmExpansionRefs(context.prompter, this);
    // The grid gets the width that the side panels leave over, so a change in the panel's width
    // has to lay out the whole form again.
    m_expansionRefs->OnWidthChanged = [this] { Arrange(); };
    // Which notices arrive here is decided by the filters that RegisterViewFilters adds; a
    // property handled in RefreshProperty also needs a filter there.
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                shell::Guarded(m_context.prompter, [&] { RefreshProperty(propId); });
            });
    ArrangeRows();
    Arrange();
}

TfrmAECRefBuilder::~TfrmAECRefBuilder() {
    // Detaches the adapter while both it and the grid still exist, so the grid holds no pointer to
    // it during member destruction.
    m_grid.SetMatrixAdapter(nullptr);
}

// Without a unit the type stays 0, so callers can ask before one is bound.
int TfrmAECRefBuilder::UnitType() const {
    LONG type = 0;
    if (Unit()) {
        shell::Check(Unit()->get_TypeID(&type));
    }
    return static_cast<int>(type);
}

// Stacks the references box, the spacer and the tracking box from top to bottom, each starting
// where the previous one ends. It depends on m_micRows, so a new layout must store that value
// before calling this.
void TfrmAECRefBuilder::ArrangeRows() {
    const int labelHeight = m_micLabels[0]->sizeHint().height();
    const int listHeight = m_micLists[0]->sizeHint().height();
    const AecRows mics =
        P::ArrangeRows(kLeftSectionWidth, m_micRows, labelHeight, listHeight, m_spacing);
    for (std::size_t k = 0; k < m_micLabels.size(); ++k) {
        // ArrangeRows of the presenter returns one entry per used row. With 4 entries, indexes 0
        // to 3 are placed and shown, and the remaining labels and lists are hidden without reading
        // past the end.
        const bool shown = k < mics.rows.size();
        m_micLabels[k]->setVisible(shown);
        m_micLists[k]->setVisible(shown);
        if (shown) {
            m_micLabels[k]->setGeometry(mics.rows[k].label);
            m_micLists[k]->setGeometry(mics.rows[k].list);
        }
    }
    m_referencesBox->setGeometry(0, 0, kLeftSectionWidth, mics.boxHeight);
    m_spacer->setGeometry(0, mics.boxHeight, kLeftSectionWidth, kSpacerHeight);
    const AecRows refs =
        P::ArrangeRows(kLeftSectionWidth, kAecVirtualRefRows, labelHeight, listHeight, m_spacing);
    for (std::size_t k = 0; k < m_virtualLabels.size(); ++k) {
        m_virtualLabels[k]->setGeometry(refs.rows[k].label);
        m_virtualLists[k]->setGeometry(refs.rows[k].list);
    }
    m_trackingBox->setGeometry(
        0, mics.boxHeight + kSpacerHeight, kLeftSectionWidth, refs.boxHeight);
}

void TfrmAECRefBuilder::Arrange() {
    // isHidden reports the section's own hide state. isVisible would also be false while the form
    // itself is not yet shown, and the grid would then cover the section.
    const int left = m_leftSection->isHidden() ? 0 : kLeftSectionWidth;
    m_leftSection->setGeometry(0, 0, kLeftSectionWidth, height());
    const int refsWidth = m_expansionRefs->width();
    m_expansionRefs->setGeometry(width() - refsWidth, 0, refsWidth, height());
    // A form narrower than its two side panels would give a negative width; the grid gets 0
    // instead.
    m_grid.setGeometry(left, 0, std::max(width() - left - refsWidth, 0), height());
}

void TfrmAECRefBuilder::resizeEvent(QResizeEvent* event) {
    shell::TfrmQVXView::resizeEvent(event);
    Arrange();
}

void TfrmAECRefBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

// Rebuilds the form for a new unit. The order matters: the layout sets row count and visibility,
// the two arrange calls read them, and filling the lists needs the final label widths to shorten
// the microphone names.
void TfrmAECRefBuilder::UnitChanged() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        m_adapter.SetQvxUnit(nullptr);
        return;
    }
    // The plain caption is set before the type is checked, so an unknown type, which throws below,
    // does not keep the caption of the previous unit.
    m_referencesBox->setTitle(QStringLiteral(" AEC References"));
    RedrawLock lock(*this);
    const std::optional<AecRefLayout> layout = P::LayoutOf(UnitType());
    if (!layout) {
        throw shell::ServiceError(E_FAIL,
                                  QStringLiteral("Ref Builder Undefined for this Unit Type"));
    }
    m_referencesBox->setTitle(layout->referencesCaption);
    m_micRows = layout->micRows;
    m_leftSection->setVisible(layout->leftSection);
    m_trackingBox->setVisible(layout->trackingBox);
    m_spacer->setVisible(layout->trackingBox);
    ArrangeRows();
    Arrange();
    m_adapter.SetQvxUnit(unit);
    m_grid.SetShowLegend(layout->legend);
    RefreshProperty(PRP_ALL);
    m_expansionRefs->BindSite(Site());
    // RefreshProperty with PRP_ALL fills and selects the lists but does not touch the enabled
    // state, so both row groups are updated separately.
    EnableMicRows();
    EnableVirtualRefRows();
    RegisterViewFilters();
}

void TfrmAECRefBuilder::RegisterViewFilters() {
    // This method runs again on each activation and unit change; clearing first keeps the same
    // filters from piling up.
    QVXListener.Clear();
    if (!Unit()) {
        return;
    }
    const views::UnitAddress address = views::AddressOf(*Unit());
    const auto add = [&](eGroup group, ePropertyOrd propId, const char* name) {
        QVXListener.AddDataFilterS(
            address.typeId, address.deviceId, group, 255, 255, propId, QString::fromLatin1(name));
    };
    add(grp_M, PRP_PAADAPTIVEREF, "AECRBld: PAADAPT");
    // Names of outputs and of the A and V groups appear in the reference items, and microphone
    // names in the row labels, so a rename in any of the four groups needs a refresh.
    for (const ePropertyOrd propId : {PRP_NAME, PRP_CHILDNAME}) {
        const char* name = propId == PRP_NAME ? "AECRBld: NAME" : "AECRBld: CNAME";
        for (const eGroup group : {grp_O, grp_A, grp_V, grp_M}) {
            add(group, propId, name);
        }
    }
    add(grp_V, PRP_TRACKOUT, "AECRBld: TOUT");
    add(grp_S, PRP_PRESETROW, "AECRBld: PRESETR");
    add(grp_X, PRP_STATUS, "AECRBld: STATUS");
    add(grp_S, PRP_STATUS, "AECRBld: STATUS");
}

// Reloads as little as the property allows. A rename changes item texts and so rebuilds the lists,
// which also restores the selections; a new reference or tracked output just moves a selection;
// preset rows and statuses affect only whether rows are enabled.
void TfrmAECRefBuilder::RefreshProperty(ePropertyOrd propId) {
    switch (propId) {
        case PRP_ALL:
        case PRP_NAME:
        case PRP_CHILDNAME:
            BuildReferenceLists();
            break;
        case PRP_PAADAPTIVEREF:
            SelectMicReferences();
            break;
        case PRP_TRACKOUT:
            SelectTrackedOutputs();
            break;
        case PRP_PRESETROW:
            EnableMicRows();
            EnableVirtualRefRows();
            break;
        case PRP_STATUS:
            EnableVirtualRefRows();
            EnableMicRows();
            break;
        default:
            break;
    }
}

void TfrmAECRefBuilder::BuildReferenceLists() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    const QStringList outputs = Names(*unit, grp_O);
    // Kept as a member because SelectMicReferences finds a list index by position in m_items. The
    // microphone lists must therefore hold the same items in the same order.
    m_items = P::ReferenceItems(outputs, Names(*unit, grp_A), Names(*unit, grp_V));
    if (P::LayoutOf(UnitType()).value_or(AecRefLayout{}).leftSection) {
        // The form has a fixed number of rows, so channels beyond kAecMicRows are not shown; a
        // unit with fewer channels fills just the first lists.
        const short mics = std::min<short>(Count(*unit, grp_M), kAecMicRows);
        for (short n = 1; n <= mics; ++n) {
            BSTR name;
            shell::Check(unit->get_ChildLookup(grp_M, n, &name));
            QLabel& label = MicLabel(n);
            label.setText(
                shell::ShortenText(QString::fromStdU16String(name), label.font(), label.width()));
            QComboBox& list = MicList(n);
            list.clear();
            for (const AecReferenceItem& item : m_items) {
                // The item number travels as user data; MicChannelSelectionChange splits it back
                // into group and channel, so the text can change freely.
                list.addItem(item.text, item.number);
            }
        }
        SelectMicReferences();
    }
    const QStringList tracking = P::TrackingItems(outputs);
    for (QComboBox* list : m_virtualLists) {
        list->clear();
        list->addItems(tracking);
    }
    // Clearing the lists dropped their selections, so they are read again from the unit.
    SelectTrackedOutputs();
}

void TfrmAECRefBuilder::SelectMicReferences() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    const short mics = std::min<short>(Count(*unit, grp_M), kAecMicRows);
    for (short n = 1; n <= mics; ++n) {
        const com::ComPtr<IQVXMIC> mic = Mic(*unit, n);
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        shell::Check(mic->get_PAAdaptiveRefGroup(&group));
        shell::Check(mic->get_PAAdaptiveRefChannel(&channel));
        // The group and channel are joined into one item number and looked up in m_items. A
        // reference with no matching item gives -1, which leaves the list without a selection.
        MicList(n).setCurrentIndex(
            P::ItemIndex(m_items, P::ItemNumber(group, channel)).value_or(-1));
    }
}

void TfrmAECRefBuilder::SelectTrackedOutputs() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    const short refs = std::min<short>(Count(*unit, grp_V), kAecVirtualRefRows);
    for (short n = 1; n <= refs; ++n) {
        short output = 0;
        shell::Check(VirtualRef(*unit, n)->get_TrackingOutput(&output));
        // The output number is itself the list index, as VirtualRefChange writes it. In a list of
        // 9 entries, output 8 selects the last one and output 9 selects none.
        VirtualRefList(n).setCurrentIndex(output < VirtualRefList(n).count() ? output : -1);
    }
}

com::ComPtr<IQVXPreset> TfrmAECRefBuilder::ContextPreset() const {
    if (!Context()) {
        return nullptr;
    }
    return com::ComPtr<IDispatch>(Context()).As<IQVXPreset>();
}

// With a preset as context, a microphone row is enabled if the preset includes its row; without
// one, all rows are enabled. For other unit types than the four tested, the method returns and
// leaves the rows as they are.
void TfrmAECRefBuilder::EnableMicRows() {
    IQVXUnitObj* unit = Unit();
    const int type = UnitType();
    if (!unit || !(type == ID_QVXTykUnit || type == ID_QVXQarUnit || type == ID_DovranceQZUnit ||
                   type == ID_DovranceSarnUnit)) {
        return;
    }
    const com::ComPtr<IQVXPreset> preset = ContextPreset();
    for (int mic = 1; mic <= kAecMicRows; ++mic) {
        bool enabled = true;
        if (preset) {
            // Starting from -1 and VARIANT_FALSE means that a microphone without a row in the
            // preset ends up disabled, and PresetInclude is not asked for a negative row.
            short row = -1;
            VARIANT_BOOL included = VARIANT_FALSE;
            shell::Check(preset->get_GetRowIndex(static_cast<short>(mic), grp_M, &row));
            if (row >= 0) {
                shell::Check(preset->get_PresetInclude(row, &included));
            }
            enabled = included != VARIANT_FALSE;
        }
        SetRowEnabled(MicLabel(mic), MicList(mic), enabled);
    }
}

// For each virtual reference, collects the matrix statuses where its column meets the included
// preset rows and lets the presenter decide from them. Without a preset there is nothing to
// restrict and each row is enabled.
void TfrmAECRefBuilder::EnableVirtualRefRows() {
    if (!Unit()) {
        return;
    }
    const com::ComPtr<IQVXPreset> preset = ContextPreset();
    short rows = 0;
    if (preset) {
        shell::Check(preset->get_NumRows(&rows));
    }
    for (int ref = 1; ref <= kAecVirtualRefRows; ++ref) {
        bool enabled = true;
        if (preset) {
            short col = -1;
            shell::Check(preset->get_GetColIndex(static_cast<short>(ref), grp_V, &col));
            std::vector<int> statuses;
            // A reference without a column skips the loop, so the presenter gets an empty list of
            // statuses.
            for (short row = 0; col >= 0 && row < rows; ++row) {
                VARIANT_BOOL included = VARIANT_FALSE;
                shell::Check(preset->get_PresetInclude(row, &included));
                if (included == VARIANT_FALSE) {
                    continue;
                }
                eGroup rowGroup = grp_UNKNOWN;
                short rowChannel = 0;
                short colChannel = 0;
                eMatrixStatus status{};
                // Status is addressed by channel and group and not by preset row and column, so
                // both indexes are translated first.
                shell::Check(preset->get_GetRowGroup(row, &rowGroup));
                shell::Check(preset->get_GetRowChannel(row, &rowChannel));
                shell::Check(preset->get_GetColChannel(col, &colChannel));
                shell::Check(preset->get_Status(rowChannel, rowGroup, colChannel, grp_V, &status));
                statuses.push_back(status);
            }
            enabled = P::VirtualRefRowEnabled(statuses);
        }
        SetRowEnabled(VirtualRefLabel(ref), VirtualRefList(ref), enabled);
    }
}

// Writes the chosen reference to the unit. A list without a selection has no valid data and
// changes nothing.
void TfrmAECRefBuilder::MicChannelSelectionChange(int mic) {
    IQVXUnitObj* unit = Unit();
    const QVariant number = MicList(mic).currentData();
    if (!unit || !number.isValid()) {
        return;
    }
    // Held until the method returns, so the notice fired below does not come back to this form and
    // reselect the lists during the change.
    views::SuspendedHandler suspended(QVXListener);
    const int group = P::GroupOf(number.toInt());
    const int channel = P::ChannelOf(number.toInt());
    const com::ComPtr<IQVXMIC> micObject = Mic(*unit, static_cast<short>(mic));
    shell::Check(micObject->PAAdaptiveRef(static_cast<short>(channel), static_cast<eGroup>(group)));
    shell::Check(micObject->FireDataChanged(PRP_PAADAPTIVEREF));
    // References from these two groups have a row of their own on this form, in the expansion
    // panel or the tracking box, so the user is offered a jump there.
    if (group == grp_A || group == grp_V) {
        FocusReference(group, channel);
    }
}

void TfrmAECRefBuilder::VirtualRefChange(int ref) {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    views::SuspendedHandler suspended(QVXListener);
    shell::Check(VirtualRef(*unit, static_cast<short>(ref))
                     ->put_TrackingOutput(static_cast<short>(VirtualRefList(ref).currentIndex())));
}

// Asks whether to move the keyboard focus to the row that belongs to the chosen reference. It uses
// Unit() unchecked, so the caller must have made sure that a unit is bound.
void TfrmAECRefBuilder::FocusReference(int group, int channel) {
    if (ViewMode() == shell::mtPreset) {
        return;
    }
    BSTR name;
    shell::Check(Unit()->get_ChildLookup(group, static_cast<short>(channel), &name));
    views::SuspendedHandler suspended(QVXListener);
    if (m_context.prompter.MessageForm(
            QStringLiteral("Change focus to: %1?").arg(QString::fromStdU16String(name)),
            QStringLiteral("Confirm"),
            shell::kMbYesNo | shell::kMbIconQuestion,
            true) != shell::kIdYes) {
        return;
    }
    QWidget* target = nullptr;
    // A channel outside the rows on this form leaves target null, and the focus stays where it was
    // even after a Yes.
    if (group == grp_A && channel >= 1 && channel <= TfrmExpansionRefs::kRefCount) {
        target = m_expansionRefs->RowOf(channel).unitSelector;
    } else if (group == grp_V && channel >= 1 && channel <= kAecVirtualRefRows) {
        target = &VirtualRefList(channel);
    }
    // A row disabled by the current preset is not given the focus.
    if (target && target->isEnabled() && target->focusPolicy() != Qt::NoFocus) {
        target->setFocus();
    }
}

void TfrmAECRefBuilder::SetMode(shell::TModeType mode) {
    shell::TfrmQVXView::SetMode(mode);
    shell::Guarded(m_context.prompter, [&] { m_adapter.SetPresetMode(mode == shell::mtPreset); });
}

// The base class goes first because both enable methods read the context back through
// ContextPreset. Setting a context locks the expansion panel; clearing it unlocks the panel and
// restores this form's help topic.
void TfrmAECRefBuilder::SetContext(IDispatch* context) {
    shell::TfrmQVXView::SetContext(context);
    shell::Guarded(m_context.prompter, [this] {
        EnableMicRows();
        EnableVirtualRefRows();
    });
    m_expansionRefs->EnablePanel(context == nullptr);
    if (!context) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

// Reads the whole form again, since values may have changed while the view was inactive. The
// expansion panel is bound again because ViewDeactivated cleared its listener filters.
void TfrmAECRefBuilder::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    RedrawLock lock(*this);
    shell::Guarded(m_context.prompter, [this] {
        m_adapter.Reload();
        m_expansionRefs->BindSite(Site());
        RefreshProperty(PRP_ALL);
        RegisterViewFilters();
        EnableMicRows();
        EnableVirtualRefRows();
    });
}

void TfrmAECRefBuilder::ViewDeactivated() {
    shell::TfrmQVXView::ViewDeactivated();
    // Stops notices to the expansion panel while the view is inactive; BindSite in ViewActivated
    // is its counterpart.
    m_expansionRefs->ClearListenerFilters();
}

}  // namespace processing
