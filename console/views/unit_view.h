#pragma once

#include <QMenu>
#include <array>
#include <functional>
#include <optional>

#include "console/shell/drag_objects.h"
#include "console/shell/qvx_view.h"
#include "console/shell/routing_queries.h"
#include "console/shell/unit_picture/qvx_unit_flash.h"
#include "console/shell/user_interface.h"
#include "console/views/av_device.h"
#include "console/views/drop_assignment.h"
#include "console/views/unit_view_links.h"
#include "platform/log/logger.h"
#include "service/idl/preset_interfaces.h"

namespace shell {
class ConsoleContext;
}

namespace views {

// What the unit view asks of the window it lies in; each is filled from the main window
// unless a test sets it.
struct TUnitViewHost {
    std::function<void(bool show, int group, int channel)> ShowRouting;
    // Points the channel view at (group, channel) of the unit and shows it.
    std::function<void(int group, int channel)> ZoomChannel;
    MicDistancePrompt AskMicDistance;
    std::function<std::optional<TDropAssignments>(
        const QString& name, IQVXUnitObj& unit, int outputs, int inputs, int channel, int group)>
        AskAssignment;
    std::function<void(IQVXUnitObj& unit, int group, int channel)> ShowAVProperties;
    std::function<void(IQVXUnitObj& unit)> ShowEBusLabels;
};

// View 0, "Unit": the selected unit's picture with its live values, routing links, preset
// marks and devices; edits on the picture are written to the unit. Devices and object files
// are dropped on its channels. GUI thread.
class TfrmUnitView : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 0;
    static constexpr int kHelpContext = 70;

    TfrmUnitView(shell::ConsoleContext& context,
                 const shell::TUserInterface& ui,
                 shell::unit_picture::TFlashWrapper::PlayerFactory player,
                 QWidget* parent = nullptr);
    ~TfrmUnitView() override;

    bool CanLockRedraw() override { return false; }

    bool IsUnitView() override { return true; }

    void SetContext(IDispatch* context) override;
    void ViewActivated() override;
    void ViewDeactivated() override;
    void UnitChanged() override;

    void RegisterFilters();
    void RefreshGroup(int group, int channel);
    void RefreshAllChannels(int unitType);
    void RefreshGateStatus();
    void ClearGateStatus();
    void RefreshIndicators(int propId);
    void ClearIndicators(int propId);
    void RefreshPresetState();
    void RefreshPreset(int index);
    void RefreshPresetRow(int index, int row);
    void ClearPresetMarks();
    void ApplyMovieEdit(const shell::unit_picture::TQVXFlashDataItem& item);
    void ShowChannelLinks(int group, int channel);
    void DrawRoutedChannels(const shell::TRoutingMask& mask);
    com::ComPtr<IDispatch> ChannelObjectFor(int group, int channel) const;
    bool HasAVDevice(int group, int channel) const;
    void ClearAVDevice(int group, int channel);

    // The drop targets: whether a drag of `data` may be dropped at (x, y), and the drop.
    bool CanDrop(const QMimeData* data, QPoint at);
    void Drop(const QMimeData* data, QPoint at);
    void DropObject(const shell::TQVXObjectTreeNodeData& node, int channel);
    // Throws ServiceError or std::runtime_error; see the device drop.
    void DropAVDevice(int group, int channel, int deviceId, int deviceType);

    // The four listeners' data handler and QVXListener's quality handler. Throw ServiceError.
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId);
    void QualityChanged(eQuality quality);

    // The picture's pointer events at (x, y) of the picture.
    void PictureMouseMove(QPoint at);
    void PictureMouseUp(QPoint at);
    void PictureMouseLeave();
    // Prepares the popup for (x, y): which items show and the channel "Clear" acts on.
    void PreparePopup(QPoint at);

    shell::unit_picture::TQVXUnitFlash& Picture() { return *m_picture; }

    QMenu& Popup() { return *m_popup; }

    QAction& ClearAction() { return *m_clear; }

    QAction& EBusLabelsAction() { return *m_eBusLabels; }

    const TUnitLinkState& Links() const { return m_links; }

    int PresetIndex() const { return m_presetIndex; }

    TUnitViewHost host;

    // The four listeners the view spreads its filters over; [0] is QVXListener.
    std::array<shell::TkwQVXListener*, 4> Listeners() {
        return {&QVXListener, &m_micLineListener, &m_telcoListener, &m_processFaderListener};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void UserClick(const QString& button, int group, int channel);
    void FillHostDefaults();
    void LoadMovie();
    void RefreshChannel(int group, int channel);
    int UnitType() const;
    short Count(int group) const;
    short First(int group) const;
    bool PresetMode() const;
    com::ComPtr<IQVXPreset> PresetAt(int index) const;
    void Run(const std::function<void()>& body);
    QPoint ToPicture(QPoint viewPoint) const;

    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "unit view"};
    shell::unit_picture::TQVXUnitFlash* m_picture;
    shell::TkwQVXListener m_micLineListener;
    shell::TkwQVXListener m_telcoListener;
    shell::TkwQVXListener m_processFaderListener;
    QMenu* m_popup;
    QAction* m_clear;
    QAction* m_eBusLabels;
    TUnitLinkState m_links;
    int m_presetIndex = 0;
    int m_clearGroup = 0;
    int m_clearChannel = 0;
};

}  // namespace views
