#include "manager/window/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/theme_icon.h"

namespace manager {

namespace {

// A double-click anywhere on the list, on a row or below the rows.
class DoubleClickFilter final : public QObject {
  public:
    DoubleClickFilter(QObject* parent, std::function<void()> onDoubleClick)
        : QObject(parent), m_onDoubleClick(std::move(onDoubleClick)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_onDoubleClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> m_onDoubleClick;
};

// The list of releases, telling when it has placed its viewport: the item view moves and sizes
// it (under the header, beside the scroll bars) without a resize event its children could see.
class ReleaseList final : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

    std::function<void()> OnViewportPlaced;

  protected:
    void updateGeometries() override {
        QTreeWidget::updateGeometries();
        if (OnViewportPlaced) {
            OnViewportPlaced();
        }
    }
};

QFont BoldFont(QFont font) {
    font.setBold(true);
    return font;
}

// A speed button: its caption with little margin, under the icon theme's symbol `icon` when
// one is named.
QToolButton* SpeedButton(QWidget* parent,
                         const char* caption,
                         const char* hint,
                         const QRect& place,
                         const char* icon = nullptr) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(hint));
    button->setGeometry(place);
    if (icon) {
        button->setIcon(controls::ThemeIcon(QStringLiteral(":"), QString::fromLatin1(icon)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    return button;
}

}  // namespace

TfrmMain::TfrmMain(Services services, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint),
      m_services(services),
      m_moveTimer(m_services.timers.CreateTimer([this] { SavePosition(); }, true)) {
    setWindowTitle(QStringLiteral("Dovrance Manager"));
    setFixedSize(259, 321);
    // The layout's pixel sizes are made for Tahoma at 11 pixels; narrow fonts of the same
    // size stand in where it is missing.
    QFont tahoma;
    tahoma.setFamilies({QStringLiteral("Tahoma"),
                        QStringLiteral("Liberation Sans"),
                        QStringLiteral("DejaVu Sans Condensed")});
    tahoma.setPixelSize(11);
    setFont(tahoma);
    BuildControls();
    m_services.presenter.SetOnChanged([this] { ShowState(); });
}

TfrmMain::~TfrmMain() {
    m_services.presenter.SetOnChanged({});
    // The list lays itself out again while the window's children go, the hint among them.
    static_cast<ReleaseList*>(m_list)->OnViewportPlaced = nullptr;
}

void TfrmMain::BuildControls() {
    m_group = new QGroupBox(this);
    m_group->setGeometry(8, 8, 244, 105);
    m_group->setFont(BoldFont(m_group->font()));
    // Four pixels wider than drawn: its caption needs them in Arial's widths.
    m_runConsole = SpeedButton(
        m_group, "Dovrance Console", "Run Dovrance Console", QRect(16, 32, 101, 41), "audio-card");
    m_runController =
        SpeedButton(m_group, "Pannora", "Run Pannora", QRect(128, 32, 97, 41), "input-keyboard");
    m_closeOnRun = new QCheckBox(QStringLiteral("Close on run"), m_group);
    m_closeOnRun->setGeometry(72, 79, 96, 19);
    // The group's caption is bold; its controls are not.
    for (QWidget* child : {static_cast<QWidget*>(m_runConsole),
                           static_cast<QWidget*>(m_runController),
                           static_cast<QWidget*>(m_closeOnRun)}) {
        child->setFont(font());
    }

    auto* caption = new QLabel(QStringLiteral("Available Dovrance Console Versions"), this);
    caption->setFont(BoldFont(caption->font()));
    caption->setGeometry(8, 116, 244, 16);

    auto* list = new ReleaseList(this);
    m_list = list;
    m_list->setGeometry(8, 134, 244, 147);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels(
        {QStringLiteral("Software Version"), QStringLiteral("Firmware Version")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->viewport()->installEventFilter(
        new DoubleClickFilter(m_list, [this] { m_services.presenter.DoubleClick(); }));
    // The hint covers the list's viewport whatever size the viewport gets when the list is
    // laid out and shown, and scrolls where its folders make it longer than the list.
    m_noReleaseArea = new QScrollArea(m_list->viewport());
    m_noReleaseArea->setObjectName(QStringLiteral("scbNoRelease"));
    m_noReleaseArea->setFrameShape(QFrame::NoFrame);
    m_noReleaseArea->setWidgetResizable(true);
    m_noReleaseArea->setBackgroundRole(QPalette::Base);
    m_noRelease = new QLabel;
    m_noRelease->setObjectName(QStringLiteral("lblNoRelease"));
    m_noRelease->setTextFormat(Qt::PlainText);
    m_noRelease->setWordWrap(true);
    m_noRelease->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noRelease->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noRelease->setContentsMargins(4, 2, 4, 2);
    m_noReleaseArea->setWidget(m_noRelease);
    m_noReleaseArea->hide();
    list->OnViewportPlaced = [this] { m_noReleaseArea->setGeometry(m_list->viewport()->rect()); };

    m_activate = SpeedButton(this,
                             "Activate Selected Version",
                             "Activate Selected Software Version",
                             QRect(54, 290, 153, 22));

    connect(m_activate, &QToolButton::clicked, this, [this] {
        m_services.presenter.ActivateSelected();
    });
    connect(m_runConsole, &QToolButton::clicked, this, [this] { btnRunConsoleClick(); });
    connect(m_runController, &QToolButton::clicked, this, [this] { btnRunControllerClick(); });
    connect(m_closeOnRun, &QCheckBox::clicked, this, [this] { ckbCloseOnRunClick(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        lvwAvailableVersionsSelectItem();
    });
}

bool TfrmMain::FormCreate(const std::vector<std::string>& arguments) {
    RestorePosition();
    if (!m_services.presenter.StartUp(arguments)) {
        return false;
    }
    m_closeOnRun->setChecked(m_services.settings.ReadCloseOnRun());
    ShowState();
    show();
    return true;
}

void TfrmMain::ComeForward() {
    if (!isVisible()) {
        return;
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// The stored place, else the primary screen's centre. The window opens on the screen that holds
// that place (the primary where none does), and is moved there the least that keeps its whole
// frame on it as it is shown (the form scaling), with the size its font gives it.
void TfrmMain::RestorePosition() {
    QScreen* primary = QGuiApplication::primaryScreen();
    const std::optional<WindowPosition> stored = m_services.settings.LoadWindowPosition();
    const WindowPosition place =
        stored ? *stored : CentredPosition(primary ? primary->geometry().size() : size(), size());
    m_restoredPlace = QPoint(place.left, place.top);
    QScreen* screen = controls::ScreenHolding(QRect(m_restoredPlace, size()));
    if (screen || primary) {
        setScreen(screen ? screen : primary);
    }
    move(m_restoredPlace);
}

void TfrmMain::ShowState() {
    const MainPresenter& presenter = m_services.presenter;
    m_showingState = true;
    const std::vector<InstalledRelease>& rows = presenter.Rows();
    bool same = m_list->topLevelItemCount() == static_cast<int>(rows.size());
    for (std::size_t i = 0; same && i < rows.size(); ++i) {
        same = m_list->topLevelItem(static_cast<int>(i))->text(0).toStdString() ==
               rows[i].softwareVersion;
    }
    if (!same) {
        m_list->clear();
        for (const InstalledRelease& row : rows) {
            m_list->addTopLevelItem(
                new QTreeWidgetItem({QString::fromStdString(row.softwareVersion),
                                     QString::fromStdString(row.firmwareVersion)}));
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
        QFont rowFont = m_list->font();
        rowFont.setBold(presenter.IsBold(i));
        item->setFont(0, rowFont);
        item->setFont(1, rowFont);
    }
    const std::optional<std::size_t> selected = presenter.SelectedRow();
    if (selected) {
        m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(*selected)));
    } else {
        m_list->clearSelection();
    }
    m_noRelease->setText(QString::fromStdString(presenter.NoReleaseHint()));
    m_noReleaseArea->setVisible(!presenter.NoReleaseHint().empty());
    m_group->setTitle(QString::fromStdString(presenter.GroupCaption()));
    m_runConsole->setEnabled(presenter.RunButtonsEnabled());
    m_runController->setEnabled(presenter.RunButtonsEnabled());
    m_activate->setEnabled(presenter.ActivateEnabled());
    m_showingState = false;
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint())) {
        FormClick();
    }
    QWidget::mousePressEvent(event);
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_shown) {
        m_moveTimer->Start(kMoveSettleMs);
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown = true;
}

void TfrmMain::FormClick() {
    m_services.presenter.ClickSurface();
}

void TfrmMain::btnRunConsoleClick() {
    CloseWhenAsked(m_services.launcher.RunConsole());
}

void TfrmMain::btnRunControllerClick() {
    CloseWhenAsked(m_services.launcher.RunPannora());
}

void TfrmMain::CloseWhenAsked(bool started) {
    if (started && m_closeOnRun->isChecked()) {
        close();
    }
}

void TfrmMain::ckbCloseOnRunClick() {
    m_services.presenter.SetCloseOnRun(m_closeOnRun->isChecked());
}

void TfrmMain::lvwAvailableVersionsSelectItem() {
    if (m_showingState) {
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    m_services.presenter.SelectRow(
        selected.isEmpty()
            ? std::nullopt
            : std::optional<std::size_t>(m_list->indexOfTopLevelItem(selected.front())));
}

// Where the place it was restored to keeps it on its screen is no place the user chose: the
// stored one stays, for a screen with the room for it.
void TfrmMain::SavePosition() {
    if (pos() == controls::PlaceKeptOnScreen(*this, m_restoredPlace)) {
        return;
    }
    m_restoredPlace = pos();
    m_services.presenter.SaveWindowPosition({.left = x(), .top = y()});
}

void QtWaitCursor::Begin() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtWaitCursor::End() {
    QApplication::restoreOverrideCursor();
}

}  // namespace manager
