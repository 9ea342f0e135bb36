#pragma once

#include <QPointer>

#include "console/diagnostics/database_builder_av_objects.h"
#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/shell/qvx_view.h"

namespace shell {
class ConsoleContext;
class VetoTabWidget;
}  // namespace shell

namespace diagnostics {

// The "Database" view: the "AV Devices" and "Objects" pages on two tabs, each page made the
// first time its tab is shown and kept with the view. Before the tab or the view changes the
// shown page's save question is asked; refused, the change does not happen. Binds to no unit.
// GUI thread.
class TfrmDatabaseBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 9;
    static constexpr int kAVDevicesHelp = 76;
    static constexpr int kObjectsHelp = 77;
    static constexpr int kTabChangeHelp = 19;

    explicit TfrmDatabaseBuilder(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmDatabaseBuilder() override;

    bool CanLeave() override;

    shell::VetoTabWidget& Tabs() const { return *m_pcView; }

    // Null until their tab is first shown.
    TfrmDatabaseBuilderAVObjects* AVObjects() const { return m_avObjects; }

    TfrmDatabaseBuilderChannelObjects* ChannelObjects() const { return m_channelObjects; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void TabShown(int index);
    bool QueryActivePage();

    shell::ConsoleContext& m_context;
    shell::VetoTabWidget* m_pcView;
    QPointer<TfrmDatabaseBuilderAVObjects> m_avObjects;
    QPointer<TfrmDatabaseBuilderChannelObjects> m_channelObjects;
};

// Registers the view with the console's view manager under index 9, "Database".
void RegisterDatabaseView(shell::ConsoleContext& context);

}  // namespace diagnostics
