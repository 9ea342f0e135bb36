#include "console/views/matrix_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/drag_objects.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/views/site_navigation.h"
#include "console/views/unit_notice.h"

namespace views {

namespace {

constexpr int kMatrixObject = 3;
constexpr int kPluxUnitType = 52;

}  // namespace

TfrmMatrixView::TfrmMatrixView(shell::ConsoleContext& context,
                               const shell::TUserInterface& ui,
                               QWidget* parent)
    : shell::TfrmQVXView(parent),
      m_context(context),
      m_adapter(context.prompter),
      m_grid(context.prompter, context.timers, this),
      m_clearButton(QStringLiteral("Clear Matrix"), this) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Matrix View form"));
    }
    setAcceptDrops(true);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPixelSize(11);
    m_grid.setFont(gridFont);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPixelSize(8);
    m_grid.SetButtonFont(buttonFont);
    m_grid.SetBorderSize(10);
    m_grid.SetDisableShading(80);
    m_grid.SetLabelChannels(kAllChannelTypes & ~ChannelTypeBit(ctExpBus));
    m_grid.SetToolButtonLabel(QStringLiteral("C"));
    QPalette gridPalette = m_grid.palette();
    gridPalette.setColor(QPalette::Window, shell::ColorFromBgr(ui.FormColor));
    m_grid.setPalette(gridPalette);
    m_grid.SetCrosspointEditorColor(shell::ColorFromBgr(ui.FormColor));
    m_grid.SetToolButtonFontColor(shell::ColorFromBgr(ui.SelectedFrameColor));
    m_grid.SetMatrixAdapter(&m_adapter);
    m_grid.OnToolButtonClick = [this] { ClearMatrix(); };
    m_grid.OnColLabelClick = [this](int, int channel, int group) {
        OpenChannelFromView(*this, group, channel);
    };
    m_grid.OnRowLabelClick = m_grid.OnColLabelClick;
    m_grid.OnPopupMenu = [this](QPoint globalPos) {
        PrepareMenu();
        m_menu.popup(globalPos);
    };
    PlaceClearButton();
    m_clearButton.raise();
    connect(&m_clearButton, &QPushButton::clicked, this, [this] { ClearMatrix(); });
    CreateMenu();
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                shell::Guarded(m_context.prompter, [&] { DataChanged(propId); });
            });
}

TfrmMatrixView::~TfrmMatrixView() {
    m_grid.SetMatrixAdapter(nullptr);
}

void TfrmMatrixView::CreateMenu() {
    const auto add = [this](const char* caption, QKeySequence shortcut, auto action) {
        QAction* item = m_menu.addAction(QString::fromLatin1(caption));
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
        connect(item, &QAction::triggered, this, [this, action] {
            shell::Guarded(m_context.prompter, action);
        });
    };
    add("Cross Point", QKeySequence(Qt::Key_Return), [this] { m_grid.ShowCrosspointEditor(); });
    m_menu.addSeparator();
    add("Copy Cell", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { m_grid.CopySelected(); });
    add("Paste Cell", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { m_grid.PasteSelected(); });
    add("Copy Matrix", QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        if (const auto matrix = UnitMatrix()) {
            shell::Check(matrix->Copy(VARIANT_TRUE, VARIANT_TRUE));
        }
    });
    add("Paste Matrix", QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        if (const auto matrix = UnitMatrix()) {
            shell::Check(matrix->Paste(VARIANT_TRUE));
        }
    });
    add("Clear Matrix", QKeySequence(), [this] { ClearMatrix(); });
    m_ebusSeparator = m_menu.addSeparator();
    add("EBus Labels", QKeySequence(), [this] {
        if (Unit() && m_context.entryPoints.ShowEBusLabels) {
            m_context.entryPoints.ShowEBusLabels(*Unit());
        }
    });
    m_exportSeparator = m_menu.addSeparator();
    add("Export as object", QKeySequence(), [this] {
        if (const auto matrix = UnitMatrix(); matrix && m_context.entryPoints.ShowExportChannel) {
            m_context.entryPoints.ShowExportChannel(*matrix, 0);
        }
    });
}

QAction* TfrmMatrixView::MenuItem(const QString& caption) const {
    for (QAction* item : m_menu.actions()) {
        if (item->text() == caption) {
            return item;
        }
    }
    return nullptr;
}

void TfrmMatrixView::PrepareMenu() {
    const bool preset = ViewMode() == shell::mtPreset;
    MenuItem("Cross Point")->setEnabled(m_grid.CanEditSelected());
    MenuItem("Paste Cell")->setEnabled(m_grid.CanPasteSelected());
    for (const char* caption : {"Copy Matrix", "Paste Matrix", "Clear Matrix"}) {
        MenuItem(QString::fromLatin1(caption))->setVisible(!preset);
    }
    VARIANT_BOOL canPaste = VARIANT_FALSE;
    if (const auto matrix = UnitMatrix()) {
        shell::Guarded(m_context.prompter, [&] { shell::Check(matrix->get_CanPaste(&canPaste)); });
    }
    MenuItem("Paste Matrix")->setEnabled(canPaste != VARIANT_FALSE);
    // The dialogs of the bus labels and of the export come with their own libraries.
    const bool busLabels = preset && static_cast<bool>(m_context.entryPoints.ShowEBusLabels);
    MenuItem("EBus Labels")->setVisible(busLabels);
    m_ebusSeparator->setVisible(busLabels);
    const bool exports = !preset && static_cast<bool>(m_context.entryPoints.ShowExportChannel);
    MenuItem("Export as object")->setVisible(exports);
    m_exportSeparator->setVisible(exports);
}

void TfrmMatrixView::SetMode(shell::TModeType mode) {
    shell::TfrmQVXView::SetMode(mode);
    shell::Guarded(m_context.prompter, [&] { m_adapter.SetPresetMode(mode == shell::mtPreset); });
    m_clearButton.setVisible(mode != shell::mtPreset);
}

void TfrmMatrixView::SetContext(IDispatch* context) {
    shell::TfrmQVXView::SetContext(context);
    if (!context) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmMatrixView::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    m_adapter.Reload();
}

void TfrmMatrixView::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

void TfrmMatrixView::resizeEvent(QResizeEvent* event) {
    shell::TfrmQVXView::resizeEvent(event);
    m_grid.setGeometry(rect());
    PlaceClearButton();
}

void TfrmMatrixView::PlaceClearButton() {
    // In the grid's legend square under the legend, which keep their pixels with larger fonts:
    // as drawn, or as wide as its caption needs inside the style's frame, within the square.
    constexpr QRect kDesign(13, 73, 67, 19);
    const QRect square = m_grid.Geometry().LegendSquare();
    const int needed = m_clearButton.fontMetrics().horizontalAdvance(m_clearButton.text()) + 8;
    const int width = std::min(std::max(kDesign.width(), needed), square.width());
    const int left = std::min(kDesign.left(), square.right() + 1 - width);
    m_clearButton.setGeometry(left, kDesign.top(), width, kDesign.height());
}

void TfrmMatrixView::UnitChanged() {
    IQVXUnitObj* unit = Unit();
    m_adapter.SetQvxUnit(unit);
    if (!unit) {
        return;
    }
    const UnitAddress address = AddressOf(*unit);
    m_grid.SetShowLegend(address.typeId != kPluxUnitType);

    struct Filter {
        eGroup group;
        ePropertyOrd propId;
    };

    for (const Filter& filter : {Filter{grp_S, PRP_QVXPRESET},
                                 Filter{grp_S, PRP_STATUSROW},
                                 Filter{grp_X, PRP_STATUSROW}}) {
        QVXListener.AddDataFilterS(address.typeId,
                                   address.deviceId,
                                   filter.group,
                                   255,
                                   255,
                                   filter.propId,
                                   QStringLiteral("MView:"));
    }
}

void TfrmMatrixView::DataChanged(ePropertyOrd propId) {
    if (propId == PRP_ALL || propId == PRP_QVXPRESET) {
        m_adapter.Reload();
    } else if (propId == PRP_STATUSROW) {
        RepaintStatusRow();
    }
}

void TfrmMatrixView::RepaintStatusRow() {
    const auto matrix = UnitMatrix();
    if (!matrix) {
        return;
    }
    int channel = 0;
    eGroup group = grp_UNKNOWN;
    shell::Check(matrix->get_SrcChannel(&channel));
    shell::Check(matrix->get_SrcGroup(&group));
    short row = -1;
    shell::Check(matrix->get_GetRowIndex(static_cast<short>(channel), group, &row));
    for (int col = 1; col <= m_adapter.ColCount(); ++col) {
        m_grid.CellValueChanged(col, row + 1);
    }
}

com::ComPtr<IQVXMatrix> TfrmMatrixView::UnitMatrix() const {
    com::ComPtr<IQVXMatrix> matrix;
    if (Unit()) {
        shell::Check(Unit()->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()));
    }
    return matrix;
}

void TfrmMatrixView::ClearMatrix() {
    if (m_context.prompter.MessageForm(QStringLiteral("Clear Matrix?"),
                                       QStringLiteral("Confirm"),
                                       shell::kMbYesNo | shell::kMbIconQuestion,
                                       true) == shell::kIdYes) {
        shell::Guarded(m_context.prompter, [this] { m_adapter.Clear(); });
    }
}

void TfrmMatrixView::ImportMatrixFile(const std::filesystem::path& path) {
    const auto matrix = UnitMatrix();
    if (!matrix) {
        return;
    }
    shell::Check(matrix->OpenDocument(path.u16string(), VARIANT_TRUE, VARIANT_TRUE));
    shell::Check(matrix->FireDataChanged(PRP_ALL));
}

bool TfrmMatrixView::AcceptsDrag(const QMimeData* mime) const {
    const std::optional<shell::TQVXObjectTreeNodeData> node = shell::ChannelObjectFromMime(mime);
    if (!node || !Unit() || node->ObjectType != kMatrixObject) {
        return false;
    }
    return node->Model == AddressOf(*Unit()).typeId;
}

void TfrmMatrixView::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmMatrixView::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmMatrixView::dropEvent(QDropEvent* event) {
    if (!AcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QString fileName = shell::ChannelObjectFromMime(event->mimeData())->FileName;
    shell::Guarded(m_context.prompter, [&] {
        ImportMatrixFile(m_context.directories.ObjectsDir() / fileName.toStdU16String());
    });
}

}  // namespace views
