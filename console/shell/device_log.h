#pragma once

#include <QPointer>
#include <array>
#include <filesystem>

#include "console/shell/device_log_presenter.h"
#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace shell {

class ConsoleContext;

// The "Device Log" window of one unit: the event log kept inside the unit, downloaded into the
// data folder's LogFile.txt (the file is read when the unit says it is complete, then deleted),
// the selection of events the unit records, Clear and Save. At most one exists. GUI thread;
// the context outlives it.
class TfrmDeviceLog final : public TfrmBasePopup {
  public:
    TfrmDeviceLog(ConsoleContext& context, QWidget* owner);
    ~TfrmDeviceLog() override;

    // Shows the one window for `unit` modally; nothing while one exists.
    static void ShowDeviceLog(ConsoleContext& context, IQVXUnitObj& unit, QWidget* owner);

    static TfrmDeviceLog* Instance();

    // Binds the window to `unit` and asks for its log.
    void SetUnit(IQVXUnitObj& unit);
    void Refresh();
    void Clear();
    void Save();

    const std::filesystem::path& LogFileName() const { return m_logFileName; }

    QPlainTextEdit& Events() const { return *m_events; }

    QCheckBox& Box(int bit) const;

    QPushButton& RefreshButton() const { return *m_refresh; }

    QPushButton& PrintButton() const { return *m_print; }

  private:
    void ShowMask();
    void MaskBoxClicked(int bit, bool on);
    void DataChanged(ePropertyOrd propertyOrd);
    bool HasComm() const;
    void DeleteLogFile() const;

    ConsoleContext& m_context;
    com::ComPtr<IQVXUnitObj> m_unit;
    TkwQVXListener m_listener;
    std::filesystem::path m_logFileName;
    QPlainTextEdit* m_events = nullptr;
    std::array<QCheckBox*, kLogMaskBoxes.size()> m_boxes{};
    QPushButton* m_refresh = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
    int m_previousHelp = 0;
};

}  // namespace shell
