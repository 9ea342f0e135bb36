#pragma once

#include <QPointer>
#include <functional>

#include "console/shell/qvx_view.h"
#include "console/shell/user_interface.h"
#include "console/views/base_channel.h"

namespace shell {
class ConsoleContext;
}

namespace views {

// The selected unit item as the channel view uses it: its unit and the group and channel the
// view shows for it (kept in the item, so that each unit remembers its own).
struct SelectedChannel {
    IQVXUnitObj* unit = nullptr;
    int* group = nullptr;
    int* channel = nullptr;
};

// View 1, "Channel": the selected unit item's channel as one primary strip with its matrix
// strips. A new group replaces the strip; another channel or unit of the same group rebinds
// it. GUI thread.
class TfrmChannelView : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 1;
    static constexpr int kHelpContext = 7;

    TfrmChannelView(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    QWidget* parent = nullptr);
    ~TfrmChannelView() override;

    bool IsUnitView() override { return true; }

    void SetMode(shell::TModeType mode) override;
    void SetContext(IDispatch* context) override;
    void ViewActivated() override;
    void ViewDeactivated() override;

    // The site navigation's choice of a channel node.
    void SelectChannel(int group, int channel);
    // Shows the selected unit item's channel while the view is active.
    void ShowSelectedChannel();

    // The selected unit item; when empty, the site manager's of the main window the view
    // lies in.
    std::function<SelectedChannel()> SelectedUnit;

    TfrmBaseChannel* Strip() const { return m_strip; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    SelectedChannel CurrentSelection();
    void ReplaceStrip(eGroup group, short channel);
    void CloseStrip();

    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    QPointer<TfrmBaseChannel> m_strip;
    shell::TModeType m_mode = shell::mtConfig;
    com::ComPtr<IQVXUnitObj> m_lastUnit;
};

}  // namespace views
