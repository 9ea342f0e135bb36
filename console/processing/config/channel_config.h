#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/processing/config/page_arrangement.h"

namespace shell {
class ConsoleContext;
class TfrmMain;
}  // namespace shell

namespace processing {

// What the dialog needs of the main window besides the context.
struct ChannelConfigHost {
    shell::ConsoleContext& context;
    // Shows a view of the main window (the echo page leads to view 3); may be empty.
    std::function<void(int view)> showView;
};

// The channel configuration dialog: one tab per processing block of the channel, the page
// the opening ordinal names current. Only the current tab's page lives: it is made on entering
// the tab and deleted on leaving it. GUI thread.
class TfrmChannelConfig final : public QDialog {
  public:
    TfrmChannelConfig(ChannelConfigHost host, QWidget* parent = nullptr);
    ~TfrmChannelConfig() override;

    // Binds the dialog to a channel and arranges its tabs; `mode` is the site manager's.
    void SetChannel(
        IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId, shell::TModeType mode);

    QTabWidget& Pages() { return *m_pages; }

    QPushButton& CloseButton() { return *m_close; }

    // The sheet index of a tab, whether shown or not.
    static int SheetIndex(ConfigTab tab) { return static_cast<int>(tab); }

    TfrmBaseConfig* CurrentPage() const { return m_page; }

    // Whether a page is built for `tab` (tabs without one stay hidden).
    static bool HasPage(ConfigTab tab);

  private:
    void ArrangePages();
    void PageChanged(int index);
    std::unique_ptr<TfrmBaseConfig> MakePage(ConfigTab tab);

    ChannelConfigHost m_host;
    QTabWidget* m_pages;
    QPushButton* m_close;
    std::array<QWidget*, kConfigTabCount> m_sheets{};
    com::ComPtr<IQVXUnitObj> m_unit;
    eGroup m_group = grp_UNKNOWN;
    short m_channel = 0;
    ePropertyOrd m_propId = static_cast<ePropertyOrd>(-1);
    shell::TModeType m_mode = shell::mtConfig;
    bool m_loading = true;
    int m_currentSheet = -1;
    TfrmBaseConfig* m_page = nullptr;
};

// The entry point of the strips and the gating builder: keeps at most one dialog, runs it
// modally and deletes it when it closes. A call while the dialog is open rebinds that dialog.
class ChannelConfigEntry {
  public:
    // `mode`: the site manager's mode, asked when a dialog opens.
    ChannelConfigEntry(ChannelConfigHost host,
                       QWidget* mainWindow,
                       std::function<shell::TModeType()> mode);

    void Show(IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId);

    TfrmChannelConfig* Dialog() const { return m_dialog.data(); }

  private:
    ChannelConfigHost m_host;
    QPointer<QWidget> m_mainWindow;
    std::function<shell::TModeType()> m_mode;
    QPointer<TfrmChannelConfig> m_dialog;
};

// Fills the context's `ShowChannelConfig` for the program's main window.
void InstallChannelConfig(shell::TfrmMain& mainWindow);

}  // namespace processing
