/*
 * Lets the user choose a unit and one of its outputs for each of four references, and stores the
 * choice in the site's reference selection object. BindSite connects the panel to that object and
 * asks it to announce a change; DataChanged then runs Reload, which rebuilds the lists and shows
 * the stored values. The user's choices go the other way: UnitChange writes the unit's type and
 * device id and goes on to OutputChange, which writes the output. UnitChange serves both
 * directions, and m_loading tells it which one it is in.
 */
#include "console/processing/refs/expansion_refs.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "console/processing/refs/expansion_refs_presenter.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

// Keep these in step with ExpansionRefsPresenter::OffersUnitType. A type listed only here could be
// chosen as a unit, but its outputs would translate to no OutputRef and none would be written.
constexpr int kUnitTypes[] = {
    ID_QVXTykUnit, ID_QVXQarUnit, ID_QVXPluxUnit, ID_DovranceSarnUnit, ID_DovranceMorkUnit};

// A unit entry's data: the unit's type and device id.
int EntryOf(int unitType, int deviceId) {
    // The type goes above the low 16 bits and the id into them: type 50 with id 3 gives 3276803,
    // which SelectedUnit takes apart again with / and %. That works only for ids from 0 to 65535.
    return unitType * 0x10000 + deviceId;
}

QString ChildName(IQVXUnitObj& unit, eGroup group, short number) {
    BSTR name;
    shell::Check(unit.get_ChildLookup(group, number, &name));
    return QString::fromStdU16String(name);
}

short Count(IQVXUnitObj& unit, eGroup group) {
    short count = 0;
    shell::Check(unit.get_ChannelCount(group, &count));
    return count;
}

}  // namespace

TfrmExpansionRefs::TfrmExpansionRefs(shell::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_prompter(prompter) {
    setObjectName(QStringLiteral("frmExpansionRefs"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    for (int n = 1; n <= kRefCount; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        auto* box = new QGroupBox(QStringLiteral(" Expansion Ref %1 ").arg(n), this);
        auto* boxLayout = new QVBoxLayout(box);
        Row& row = m_rows[k];
        row.unitSelector = new QComboBox(box);
        row.unitSelector->setObjectName(QStringLiteral("cmbDevice%1").arg(n));
        row.unitSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.outputSelector = new QComboBox(box);
        row.outputSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.outputSelector->setObjectName(QStringLiteral("cmbOutput%1").arg(n));
        auto* clear = new QPushButton(QStringLiteral("Clear"), box);
        clear->setObjectName(QStringLiteral("btnClearRef%1").arg(n));
        boxLayout->addWidget(new QLabel(QStringLiteral("Unit"), box));
        boxLayout->addWidget(row.unitSelector);
        boxLayout->addWidget(new QLabel(QStringLiteral("Output"), box));
        boxLayout->addWidget(row.outputSelector);
        boxLayout->addWidget(clear);
        layout->addWidget(box);
        m_boxes[k] = box;
        m_clearButtons[k] = clear;
        // Only the user's choices write; the panel's own filling does not.
        connect(row.unitSelector, &QComboBox::activated, this, [this, n] {
            shell::Guarded(m_prompter, [&] { UnitChange(n); });
        });
        connect(row.outputSelector, &QComboBox::activated, this, [this, n] {
            shell::Guarded(m_prompter, [&] { OutputChange(n); });
        });
        connect(clear, &QPushButton::clicked, this, [this, n] {
            shell::Guarded(m_prompter, [&] { ClearRef(n); });
        });
    }
    layout->addStretch();
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                // The unit captions and output texts are made from these names, so a rename
                // refills the lists; other properties from this listener are ignored.
                if (propId == PRP_NAME || propId == PRP_CHILDNAME) {
                    shell::Guarded(m_prompter, [this] { Reload(); });
                }
            });
}

TfrmExpansionRefs::~TfrmExpansionRefs() {
    // Both sources of notices are cut off here, before the members their handlers use are
    // destroyed.
    m_refSelEvents.reset();
    m_listener.Disconnect();
}

void TfrmExpansionRefs::BindSite(IQVXSite* site) {
    // The event link was made on the old m_refSel, so it is dropped first, while that object is
    // still held.
    m_refSelEvents.reset();
    m_refSel = nullptr;
    m_site = site;
    if (!site) {
        m_listener.Disconnect();
        return;
    }
    com::ComPtr<IDispatch> refSel;
    shell::Check(site->get_QVXSiteRefSel(refSel.ReleaseAndGetAddressOf()));
    m_refSel = refSel.As<IQVXSiteRefSel>();
    if (!m_refSel) {
        return;
    }
    // BaseObjEventHandler is a private base, so the conversion has to happen inside this class;
    // make_unique could not do it from a plain *this.
    shell::BaseObjEventHandler& handler = *this;
    m_refSelEvents = std::make_unique<shell::BaseObjEvents>(*m_refSel, handler);
    m_listener.ConnectTo(*m_refSel);
    m_listener.AddDataFilterS(
        ID_QVXAll, 255, grp_ALL, 255, 255, PRP_CHILDNAME, QStringLiteral("ExpRef: CNAME"));
    m_listener.AddDataFilterS(
        ID_QVXAll, 255, grp_ALL, 255, 255, PRP_NAME, QStringLiteral("ExpRef: NAME"));
    // Reload is not called directly. This announcement comes back through m_refSelEvents as
    // DataChanged, so the handler must be in place before it.
    shell::Check(m_refSel->FireDataChanged(PRP_ALL));
}

void TfrmExpansionRefs::EnablePanel(bool enabled) {
    for (QGroupBox* box : m_boxes) {
        box->setEnabled(enabled);
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText,
                         enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                                 : palette.color(QPalette::Disabled, QPalette::Text));
        box->setPalette(palette);
    }
}

void TfrmExpansionRefs::DataChanged(ePropertyOrd) {
    shell::Guarded(m_prompter, [this] { Reload(); });
}

void TfrmExpansionRefs::Reload() {
    if (!m_refSel || !m_site) {
        return;
    }
    m_loading = true;

    // Resets the flag on every way out, also when a Check throws. If it stayed set, UnitChange
    // would go on treating the user's choices as a reload and not write them.
    struct LoadingEnd {
        bool& loading;

        ~LoadingEnd() { loading = false; }
    } loadingEnd{m_loading};

    FillUnitLists();
    for (int n = 1; n <= kRefCount; ++n) {
        VARIANT_BOOL updated = VARIANT_FALSE;
        shell::Check(m_refSel->get_UpdatedRef(n, &updated));
        // FillUnitLists has already blanked both selectors, so a reference skipped here shows as
        // empty.
        if (updated == VARIANT_FALSE) {
            continue;
        }
        Row& row = m_rows[static_cast<std::size_t>(n - 1)];
        eObjectType type = ID_QVXNone;
        int deviceId = 0;
        shell::Check(m_refSel->get_DeviceType(n, &type));
        shell::Check(m_refSel->get_DeviceID(n, &deviceId));
        // findData gives -1 when the stored unit is not in the list; the selector is then blank
        // and SelectedUnit returns null.
        row.unitSelector->setCurrentIndex(row.unitSelector->findData(EntryOf(type, deviceId)));
        const com::ComPtr<IQVXUnitObj> unit = SelectedUnit(row);
        if (!unit) {
            row.outputSelector->setCurrentIndex(-1);
            continue;
        }
        // Must come before ItemOfOutputRef: it sets row.unitType, which decides the translation,
        // and fills the list that the resulting index points into.
        UnitChange(n);
        int outputRef = 0;
        shell::Check(m_refSel->get_OutputRef(n, &outputRef));
        const std::optional<int> item =
            ExpansionRefsPresenter::ItemOfOutputRef(row.unitType, outputRef);
        row.outputSelector->setCurrentIndex(item.value_or(-1));
    }
    FitWidth();
}

void TfrmExpansionRefs::FitWidth() {
    const int design = qRound(kWidth * controls::FormScaling::Ratio(*this));
    // From the lists' own hints: a hidden panel's lists do not tell its layouts that they grew.
    int widestList = 0;
    for (const Row& row : m_rows) {
        widestList = std::max({widestList,
                               row.unitSelector->sizeHint().width(),
                               row.outputSelector->sizeHint().width()});
    }
    // The four boxes are built alike, so the margins of the first stand for all. At a ratio of 1,
    // a widest list of 150 and margins of 38 in total make the panel 188 wide instead of 169.
    const QGroupBox& box = *m_boxes[0];
    const QMargins outer = layout()->contentsMargins();
    const QMargins inner = box.layout()->contentsMargins();
    const QMargins frame = box.contentsMargins();
    const int wanted = std::max(design,
                                widestList + outer.left() + outer.right() + inner.left() +
                                    inner.right() + frame.left() + frame.right());
    // Reload and FillOutputs both end here, so the owner is told only of a real change. The width
    // can also shrink again, down to the scaled design width.
    if (wanted != width()) {
        setFixedWidth(wanted);
        if (OnWidthChanged) {
            OnWidthChanged();
        }
    }
}

void TfrmExpansionRefs::FillUnitLists() {
    for (Row& row : m_rows) {
        row.unitSelector->clear();
        row.outputSelector->clear();
    }
    for (const int type : kUnitTypes) {
        const auto objectType = static_cast<eObjectType>(type);
        com::ComPtr<IDispatch> object;
        shell::Check(m_site->get_GetFirstUnit(objectType, object.ReleaseAndGetAddressOf()));
        while (object) {
            const auto unit = object.As<IQVXUnitObj>();
            short deviceId = 0;
            shell::Check(unit->get_DeviceID(&deviceId));
            const QString caption = shell::UnitCaption(unit.Get());
            for (Row& row : m_rows) {
                row.unitSelector->addItem(caption, EntryOf(type, deviceId));
            }
            // The current unit is an argument of the call that fetches its successor, so the
            // result needs a pointer of its own: ReleaseAndGetAddressOf on object would let go of
            // the unit first.
            com::ComPtr<IDispatch> next;
            shell::Check(
                m_site->get_GetNextUnit(objectType, object.Get(), next.ReleaseAndGetAddressOf()));
            object = next;
        }
    }
    // A combo box selects the first item added to it when empty. Without this reset, each
    // reference would seem to use the first unit.
    for (Row& row : m_rows) {
        row.unitSelector->setCurrentIndex(-1);
    }
}

com::ComPtr<IQVXUnitObj> TfrmExpansionRefs::SelectedUnit(const Row& row) const {
    const QVariant entry = row.unitSelector->currentData();
    // The entry is invalid when nothing is selected; callers treat the null result as no unit.
    if (!entry.isValid() || !m_site) {
        return nullptr;
    }
    const int value = entry.toInt();
    com::ComPtr<IDispatch> object;
    shell::Check(m_site->get_GetItemUnit(static_cast<eObjectType>(value / 0x10000),
                                         static_cast<short>(value % 0x10000),
                                         object.ReleaseAndGetAddressOf()));
    return object ? object.As<IQVXUnitObj>() : nullptr;
}

void TfrmExpansionRefs::UnitChange(int index) {
    Row& row = m_rows[static_cast<std::size_t>(index - 1)];
    const com::ComPtr<IQVXUnitObj> unit = SelectedUnit(row);
    if (!unit || !m_refSel) {
        return;
    }
    LONG type = 0;
    short deviceId = 0;
    shell::Check(unit->get_TypeID(&type));
    shell::Check(unit->get_DeviceID(&deviceId));
    row.unitType = static_cast<int>(type);
    FillOutputs(row, *unit);
    // A reload shows what the site holds and writes nothing back.
    if (m_loading) {
        return;
    }
    shell::Check(m_refSel->put_DeviceType(index, static_cast<eObjectType>(type)));
    shell::Check(m_refSel->put_DeviceID(index, deviceId));
    // The new unit keeps the old list position if it has one, otherwise the first item is taken.
    // With item 10 selected and a new unit of only 8 entries, the index falls to -1 and then
    // becomes 0, which is written as OutputRef 1.
    row.outputSelector->setCurrentIndex(std::max(row.outputSelector->currentIndex(), 0));
    OutputChange(index);
}

void TfrmExpansionRefs::FillOutputs(Row& row, IQVXUnitObj& unit) {
    // Refilling loses the selection and addItems selects the first entry, so the position is saved
    // here and put back below. During a reload it is -1, which keeps the selector blank until
    // Reload sets the stored item.
    const int selected = row.outputSelector->currentIndex();
    QStringList outputs;
    QStringList virtualRefs;
    for (short n = 1; n <= Count(unit, grp_O); ++n) {
        outputs << ChildName(unit, grp_O, n);
    }
    for (short n = 1; n <= Count(unit, grp_V); ++n) {
        virtualRefs << ChildName(unit, grp_V, n);
    }
    row.outputSelector->clear();
    row.outputSelector->addItems(ExpansionRefsPresenter::OutputItems(outputs, virtualRefs));
    row.outputSelector->setCurrentIndex(selected);
    FitWidth();
}

void TfrmExpansionRefs::OutputChange(int index) {
    const Row& row = m_rows[static_cast<std::size_t>(index - 1)];
    const std::optional<int> outputRef =
        ExpansionRefsPresenter::OutputRefOfItem(row.unitType, row.outputSelector->currentIndex());
    // With no item selected, as for a unit without outputs, there is no number to write and the
    // stored reference stays as it is.
    if (outputRef && m_refSel) {
        shell::Check(m_refSel->put_OutputRef(index, *outputRef));
    }
}

void TfrmExpansionRefs::ClearRef(int index) {
    if (!m_refSel) {
        return;
    }
    shell::Check(m_refSel->ClearRef(index));
    shell::Check(m_refSel->put_OutputRef(index, 0));
    shell::Check(m_refSel->put_DeviceID(index, 0));
    // No list entry carries this type, so the reload requested by the next call finds no unit to
    // select and leaves both selectors blank.
    shell::Check(m_refSel->put_DeviceType(index, ID_QVXNone));
    shell::Check(m_refSel->FireDataChanged(PRP_ALL));
}

}  // namespace processing
