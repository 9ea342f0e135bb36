/*
 * Shows the gate state of a site's microphone units as rows of coloured lamps under numbered
 * columns. Binding the page to a site rebuilds the rows; each row makes its lamps from its unit's
 * channel count, reads the gate mask once and then follows the unit's gate-status notices. The
 * page gathers the widest caption and hands that width back to the rows, so that lamps and column
 * numbers line up. Positions come from GateLayout in the forms' pixels and are scaled as they are
 * applied to the widgets.
 */
#include "console/diagnostics/gate_status.h"

#include <QGroupBox>

#include "console/diagnostics/gate_layout.h"
#include "console/diagnostics/site_units.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/form_bases.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"

namespace diagnostics {

namespace {

// Units with microphone gating, in row order.
constexpr std::initializer_list<int> kGatedUnitTypes{50, 51, 53, 54, 55};

constexpr int kNumberedColumns = 8;
const QColor kGateOpen(0, 0xFF, 0);
const QColor kGateClosed(0, 85, 0);

}  // namespace

TfrmGateControl::TfrmGateControl(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_lblUnit(new QLabel(this)) {
    const shell::TUserInterface ui;
    shell::SetFormColor(*this, ui.FormColor);
    m_lblUnit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                // Other properties leave the lamps alone. RefreshLamps checks a service call that
                // can fail, so it runs under the guard with the console's prompter.
                if (propId == PRP_GATESTATUS) {
                    shell::Guarded(m_context.prompter, [this] { RefreshLamps(); });
                }
            });
}

TfrmGateControl::~TfrmGateControl() {
    // The handler uses the unit and the lamps, so notices are stopped before the row's members go.
    m_listener.Disconnect();
}

// Call this once per row: lamps are added to the list, never replaced. The row is placed with the
// default column width at first; the page places it again once the widest caption is known.
void TfrmGateControl::Bind(IQVXUnitObj& unit, bool minimized) {
    m_unit = &unit;
    m_lblUnit->setText(shell::UnitCaption(&unit));
    m_minimized = minimized;
    // One lamp per channel of the microphone group; lamp k later shows bit k of the mask.
    const int count = ChannelCountOf(unit, grp_M);
    for (int k = 0; k < count; ++k) {
        auto* lamp = new controls::Lamp(this);
        lamp->SetActive(true);
        m_lamps.push_back(lamp);
        lamp->show();
    }
    PlaceRow();
    RefreshLamps();
    m_listener.ConnectTo(unit);
    m_listener.AddDataFilterS(static_cast<eObjectType>(TypeOf(unit)),
                              DeviceIdOf(unit),
                              grp_UNKNOWN,
                              255,
                              255,
                              PRP_GATESTATUS,
                              QStringLiteral("GCntrl: GSTATUS"));
}

// The page passes the same width to each row, as a row's own caption width would put its lamps out
// of line with the others.
void TfrmGateControl::SetCompact(bool minimized, int labelWidth) {
    m_minimized = minimized;
    m_labelWidth = labelWidth;
    PlaceRow();
}

int TfrmGateControl::CaptionWidth() const {
    // The size hint is in the widget's scaled pixels. It is turned back into the forms' pixels so
    // that it can be compared with GateLayout::kLabelWidth.
    return FormPixels(*m_lblUnit, m_lblUnit->sizeHint().width());
}

int TfrmGateControl::CaptionHeight() const {
    return FormPixels(*m_lblUnit, m_lblUnit->sizeHint().height());
}

void TfrmGateControl::PlaceRow() {
    // In the forms' pixels, scaled as each part stands: the row is placed again as the console
    // switches layouts, when a larger font has scaled its first places.
    const int captionHeight = CaptionHeight();
    // The caption's height goes in as well, so that the pitch the lamps are centred in agrees with
    // the row height the page gives.
    const GateLayout layout(m_minimized, m_labelWidth, captionHeight);
    PlaceScaled(*m_lblUnit, layout.RowLabel(captionHeight));
    for (std::size_t k = 0; k < m_lamps.size(); ++k) {
        const QRect at = layout.Lamp(static_cast<int>(k));
        m_lamps[k]->setFixedSize(controls::FormScaling::ForWidget(*m_lamps[k], at.size()));
        MoveScaled(*m_lamps[k], at.topLeft());
    }
}

// Does nothing before Bind has set a unit. A failed read throws before any lamp is touched, so the
// lamps keep their last colours.
void TfrmGateControl::RefreshLamps() {
    if (!m_unit) {
        return;
    }
    // One read of the mask per change, so that every lamp shows the same report.
    LONG mask = 0;
    shell::Check(m_unit->get_GateStatusMask(&mask));
    for (std::size_t k = 0; k < m_lamps.size(); ++k) {
        // Bit k belongs to lamp k: a mask of 5 (binary 101) shows lamps 0 and 2 open and lamp 1
        // closed.
        const bool open = (mask >> k) & 1;
        // The lamp stays lit; its colour tells open from closed, as the closed colour is no
        // shade the lamp would derive from the open one.
        m_lamps[k]->SetActiveColor(open ? kGateOpen : kGateClosed);
    }
}

TfrmGateStatus::TfrmGateStatus(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent),
      m_gbxGateStatus(new QGroupBox(QStringLiteral(" Gate Status "), this)),
      m_lblUnit(new QLabel(QStringLiteral("Unit Name"), m_gbxGateStatus)) {
    m_lblUnit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without rows this gives the empty normal page, 407 by 70 in the forms' pixels.
    PlacePage(false);
}

TfrmGateStatus::~TfrmGateStatus() {
    FreeRows();
}

// The widgets are children of the group box, and deleting one takes it out of its parent, so the
// box does not delete it again. The lists are cleared so that no later placing reaches a freed
// widget.
void TfrmGateStatus::FreeRows() {
    for (QLabel* label : m_headerLabels) {
        delete label;
    }
    m_headerLabels.clear();
    for (TfrmGateControl* row : m_rows) {
        delete row;
    }
    m_rows.clear();
}

void TfrmGateStatus::SiteAssigned(bool minimized) {
    // Binding to another site replaces the rows and numbers of the former one.
    FreeRows();
    QFont bold = font();
    bold.setBold(true);
    for (int n = 1; n <= kNumberedColumns; ++n) {
        auto* label = new QLabel(QString::number(n), m_gbxGateStatus);
        label->setFont(bold);
        label->adjustSize();
        // A child made after its parent is on screen stays hidden until it is shown.
        label->show();
        m_headerLabels.push_back(label);
    }
    m_labelWidth = GateLayout::kLabelWidth;
    for (const auto& unit : UnitsOf(*Site(), kGatedUnitTypes)) {
        auto* row = new TfrmGateControl(m_context, m_gbxGateStatus);
        // Listed before Bind, which can throw, so that FreeRows still finds the row.
        m_rows.push_back(row);
        row->Bind(*unit, minimized);
        row->show();
        m_labelWidth = std::max(m_labelWidth, row->CaptionWidth());
    }
    // Runs after the loop because only now is the widest caption known; it places the page and
    // moves the rows to that width.
    SetMinimized(minimized);
}

void TfrmGateStatus::SetMinimized(bool minimized) {
    PlacePage(minimized);
    for (TfrmGateControl* row : m_rows) {
        row->SetCompact(minimized, m_labelWidth);
    }
}

void TfrmGateStatus::PlacePage(bool minimized) {
    // In the forms' pixels, scaled as each part stands (see TfrmGateControl::PlaceRow).
    const int captionHeight = m_rows.empty() ? 0 : m_rows.front()->CaptionHeight();
    const GateLayout layout(minimized, m_labelWidth, captionHeight);
    const QSize client = layout.PageClientSize(static_cast<int>(m_rows.size()));
    controls::FormScaling::Resize(*this, client);
    const int top = layout.GroupBoxTop();
    // The box fills the page below its top, which is 10 in the normal layout and 0 in the compact
    // one.
    PlaceScaled(*m_gbxGateStatus, QRect(0, top, client.width(), client.height() - top));
    const QRect heading = layout.Heading(FormPixels(*m_lblUnit, m_lblUnit->sizeHint().height()));
    PlaceScaled(*m_lblUnit, heading);
    for (std::size_t i = 0; i < m_headerLabels.size(); ++i) {
        QLabel* label = m_headerLabels[i];
        // Column labels count from 1, the list from 0.
        const int left = layout.ColumnLabelLeft(static_cast<int>(i) + 1,
                                                FormPixels(*label, label->sizeHint().width()));
        MoveScaled(*label, QPoint(left, heading.top()));
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        PlaceScaled(*m_rows[r], layout.Row(static_cast<int>(r)));
    }
}

}  // namespace diagnostics
