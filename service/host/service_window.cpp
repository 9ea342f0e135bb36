/*
 * Puts the service on the desktop as a tray icon whose menu opens the About box or passes an exit
 * request to the module. The menu is always built, the icon only where a system tray exists, so
 * later steps test m_tray first. The tip is also kept in m_toolTip, which lets ToolTip answer
 * without an icon.
 */
#include "service/host/service_window.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "service/module/exe_module.h"
#include "service/objects/service_texts.h"

namespace host {

namespace {

QString Text(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The service's picture, drawn rather than shipped: a blue disc with a white "D".
QPixmap ServicePicture(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, size, size);
    QFont font = painter.font();
    font.setBold(true);
    // Two thirds of the disc in whole pixels: 10 for size 16, 21 for 32, 32 for 48.
    font.setPixelSize(size * 2 / 3);
    painter.setFont(font);
    // The disc was drawn without a pen; text needs one to show.
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("D"));
    return picture;
}

}  // namespace

ServiceWindow::ServiceWindow(CExeModule& module)
    : m_module(module),
      m_menu(std::make_unique<QMenu>(QStringLiteral("&Server"))),
      m_toolTip(Text(core::kServiceName) + QStringLiteral(" [Initializing]")) {
    QAction* about = m_menu->addAction(QStringLiteral("&About"), this, [this] { ShowAbout(); });
    m_menu->setDefaultAction(about);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("E&xit"), this, [this] { Exit(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    QIcon icon;
    icon.addPixmap(ServicePicture(16));
    icon.addPixmap(ServicePicture(32));
    m_tray = std::make_unique<QSystemTrayIcon>(icon);
    m_tray->setToolTip(m_toolTip);
    // The tray icon does not take ownership of the menu. m_menu is declared before m_tray and so
    // outlives it.
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            ShowAbout();
        }
    });
    m_tray->show();
}

ServiceWindow::~ServiceWindow() {
    Remove();
}

void ServiceWindow::SetReady() {
    m_toolTip = Text(core::kServiceName);
    if (m_tray) {
        m_tray->setToolTip(m_toolTip);
    }
}

// May run twice, from the module host's callback and again from the destructor; the second call
// finds no icon.
void ServiceWindow::Remove() {
    if (m_tray) {
        m_tray->hide();
        m_tray.reset();
    }
}

QString ServiceWindow::ToolTip() const {
    return m_toolTip;
}

QString ServiceWindow::AboutText() const {
    return Text(core::kServiceName) + QStringLiteral(" Version ") +
           QString::fromStdString(m_module.VersionText());
}

void ServiceWindow::ShowAbout() {
    // exec() below runs a nested event loop, so a double click on the icon can arrive here again.
    // Disabling the menu does not stop that path, the flag does.
    if (m_aboutOpen) {
        return;
    }
    m_aboutOpen = true;
    // The menu stays shut while the box is open.
    m_menu->setEnabled(false);
    QMessageBox box(QMessageBox::NoIcon, QString(), AboutText(), QMessageBox::Ok);
    box.setInformativeText(Text(core::kAboutNotice));
    box.setIconPixmap(ServicePicture(48));
    box.exec();
    m_menu->setEnabled(true);
    m_aboutOpen = false;
}

void ServiceWindow::Exit() {
    // True marks a request by the user; the termination signals pass false to exit without asking.
    m_module.ConfirmExit(true);
}

}  // namespace host
