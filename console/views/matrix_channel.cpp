#include "console/views/matrix_channel.h"

#include <QContextMenuEvent>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/views/strip_placement.h"
#include "console/views/unit_notice.h"

namespace views {

namespace {

constexpr int kPluxUnit = 52;

struct StateColor {
    TStateBrush brush;
    QColor color;
};

const StateColor kStateColors[] = {
    {sbEnabled, QColor(0x00, 0xFF, 0x00)},
    {sbGated, QColor(0xFF, 0xFF, 0x00)},
    {sbInvalid, QColor(0x00, 0x00, 0x00)},
    {sbNonGated, QColor(0x00, 0xFF, 0xFF)},
    {sbPreProcess, QColor(0xCC, 0x7A, 0x41)},
    {sbToggle, QColor(0xFF, 0x00, 0xFF)},
};

}  // namespace

TfrmMatrixChannel::TfrmMatrixChannel(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : TfrmBaseChannel(context, ui, kSize, parent),
      m_adapter(context.prompter),
      m_grid(context.prompter, context.timers, this),
      m_crossPoint(m_menu.addAction(QStringLiteral("Cross Point"))),
      m_paste(nullptr) {
    m_isMatrixStrip = true;
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(11);
    m_grid.setFont(font);
    m_grid.SetShowDisabledStatus(false);
    for (const StateColor& state : kStateColors) {
        m_grid.SetStateBrush(state.brush, QBrush(state.color));
    }
    m_grid.SetBorderSize(2);
    m_grid.SetIncrement(0.5);
    m_grid.SetLabelSize(70);
    m_grid.SetCrosspointEditorColor(shell::ColorFromBgr(ui.FormColor));
    m_grid.SetMatrixAdapter(&m_adapter);
    m_grid.setGeometry(rect());
    m_grid.OnSelectionChanged = [this](TcgChannels group, int channel) {
        OpenPartnerStrip(group, channel);
    };

    m_crossPoint->setShortcut(QKeySequence(Qt::Key_Return));
    connect(m_crossPoint, &QAction::triggered, this, [this] {
        Guarded([this] { m_grid.ShowCrosspointEditor(); });
    });
    m_menu.addSeparator();
    QAction* copy = m_menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(
        copy, &QAction::triggered, this, [this] { Guarded([this] { m_grid.CopySelected(); }); });
    m_paste = m_menu.addAction(QStringLiteral("Paste"));
    m_paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(m_paste, &QAction::triggered, this, [this] {
        Guarded([this] { m_grid.PasteSelected(); });
    });
}

TfrmMatrixChannel::~TfrmMatrixChannel() {
    CloseOpenedStrip();
    m_grid.SetMatrixAdapter(nullptr);
}

void TfrmMatrixChannel::SetMode(TModeType mode) {
    TfrmBaseChannel::SetMode(mode);
    Guarded([&] { m_adapter.SetPresetMode(mode == mtPreset); });
}

void TfrmMatrixChannel::RefreshAll() {
    TfrmBaseChannel::RefreshAll();
    ConfigureGrid();
}

void TfrmMatrixChannel::DoActivate() {
    TfrmBaseChannel::DoActivate();
    if (m_opened) {
        m_opened->Activate();
    }
}

void TfrmMatrixChannel::DoDeactivate() {
    TfrmBaseChannel::DoDeactivate();
    if (m_opened) {
        m_opened->Deactivate();
    }
}

void TfrmMatrixChannel::SetupControls() {
    TfrmBaseChannel::SetupControls();
    CloseOpenedStrip();
    m_grid.SelectPartner(0);
    ConfigureGrid();
}

void TfrmMatrixChannel::ConfigureGrid() {
    IQVXUnitObj* unit = Unit();
    if (!unit) {
        return;
    }
    const bool source = Role() == srSource;
    m_grid.SetLabelPosition(source ? lpBottom : lpTop);
    m_grid.SetShowLegend(source ? Group() == grp_M : AddressOf(*unit).typeId != kPluxUnit);
    m_grid.BindChannel(!source, ChannelsOfGroup(Group()), Channel());
    m_adapter.SetQvxUnit(unit);
    m_grid.Rebuild();
    m_grid.setGeometry(rect());
}

void TfrmMatrixChannel::OpenPartnerStrip(TcgChannels group, int channel) {
    CloseOpenedStrip();
    const eGroup partnerGroup = GroupOfChannels(group);
    if (!OpensStripFor(Role(), partnerGroup)) {
        return;
    }
    TfrmBaseChannel* strip = MakeStrip(m_context, m_ui, partnerGroup, parentWidget());
    m_opened = strip;
    strip->move(x(), PlacedTop(Role(), y(), height(), strip->height()));
    strip->Rebind(Unit(), partnerGroup, OppositeRole(Role()), static_cast<short>(channel), false);
    strip->SetMode(Mode());
    strip->show();
}

void TfrmMatrixChannel::CloseOpenedStrip() {
    delete m_opened.data();
    m_opened = nullptr;
}

void TfrmMatrixChannel::PrepareMenu() {
    m_crossPoint->setEnabled(m_grid.CanEditSelected());
    m_paste->setEnabled(m_grid.CanPasteSelected());
}

void TfrmMatrixChannel::contextMenuEvent(QContextMenuEvent* event) {
    PrepareMenu();
    m_menu.popup(event->globalPos());
}

void TfrmMatrixChannel::resizeEvent(QResizeEvent* event) {
    TfrmBaseChannel::resizeEvent(event);
    m_grid.setGeometry(rect());
}

}  // namespace views
