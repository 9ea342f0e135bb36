#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "console/diagnostics/band_renderer.h"
#include "console/diagnostics/report_rows.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
class TfrmMain;
}  // namespace shell

namespace diagnostics {

class TfrmReportPreview;

// The console's reports: each operation fills its rows from the service's objects or the
// databases and shows the report in the one report preview, modal. The preview paints into a
// private working folder of the reporter's own. Failing service reads throw
// shell::ServiceError before anything is shown. GUI thread.
class TqvxReporter final : public QObject {
  public:
    // `now`: the print time of the footers.
    TqvxReporter(shell::ConsoleContext& context,
                 QWidget* owner,
                 std::function<QDateTime()> now = &QDateTime::currentDateTime);
    ~TqvxReporter() override;

    void PrintAVDevices();
    void PrintEventLog();
    void PrintMacroDetail(IQVXUnitObj& unit, IQVXMacro& macro);
    void PrintChannelRouting(const ChannelRoutingReport& report);
    // `masterCaption`: the caption of the site's control-master unit.
    void PrintSiteReport(IQVXSite& site, const QString& masterCaption);
    void PrintUnitReport(IQVXUnitObj& unit);
    void PrintConversionLog(const QString& lines);

    TfrmReportPreview& Preview();

    // Instead of showing each report modally, hands it to `shown` (for tests and tools that
    // drive the preview themselves); the preview holds the report.
    void SetShowHook(std::function<void(TfrmReportPreview&)> shown) { m_shown = std::move(shown); }

  private:
    void Show(const QString& caption, ReportLayout layout);

    shell::ConsoleContext& m_context;
    QPointer<QWidget> m_owner;
    std::function<QDateTime()> m_now;
    QTemporaryDir m_workFolder;
    QPointer<TfrmReportPreview> m_preview;
    std::function<void(TfrmReportPreview&)> m_shown;
};

// Makes the window's reporter and fills the console's report and routing entry points with it.
void InstallReporter(shell::TfrmMain& window);

}  // namespace diagnostics
