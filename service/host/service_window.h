#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CExeModule;
class QAction;
class QMenu;
class QSystemTrayIcon;

namespace host {

// The service's face on a desktop: the tray icon with its "&Server" menu ("&About", "E&xit")
// and the About box. Main thread only; needs a QApplication. Without a system tray the
// window shows nothing.
class ServiceWindow final : public QObject {
  public:
    // `module` must outlive the window. The tray tip says the service is initialising.
    explicit ServiceWindow(CExeModule& module);
    ~ServiceWindow() override;

    bool HasTrayIcon() const { return m_tray != nullptr; }

    // Start-up has finished: the tip shows the service name alone.
    void SetReady();

    // Takes the tray icon away; the window shows nothing more.
    void Remove();

    QString ToolTip() const;

    // "<service name> Version <version>": the first line of the About box.
    QString AboutText() const;

    // Shows the About box modally; a second request while it is open does nothing.
    void ShowAbout();

    // The exit command of the menu.
    void Exit();

    QMenu* Menu() const { return m_menu.get(); }

  private:
    CExeModule& m_module;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QString m_toolTip;
    bool m_aboutOpen = false;
};

}  // namespace host
