/*
 * Turns service objects and database rows into report layouts and puts them on a single preview
 * form. Each print method takes the same path: its rows are read, a layout is built from them with
 * the time from m_now, and Show passes it to the preview. InstallReporter ties these methods to
 * the console's entry points and to the channel routing, so menus and pages can print without
 * knowing the reporter.
 */
#include "console/diagnostics/reporter.h"

#include <QApplication>
#include <QCursor>

#include "console/diagnostics/channel_routing.h"
#include "console/diagnostics/report_data.h"
#include "console/diagnostics/report_layouts.h"
#include "console/diagnostics/report_preview.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/busy_cursor.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/system_settings.h"
#include "platform/com/com_ptr.h"

namespace diagnostics {

TqvxReporter::TqvxReporter(shell::ConsoleContext& context,
                           QWidget* owner,
                           std::function<QDateTime()> now)
    : QObject(owner), m_context(context), m_owner(owner), m_now(std::move(now)) {}

// The body runs before the members are destroyed, so the preview goes while its working folder
// still exists. If the preview was destroyed earlier, the QPointer reads null and the delete does
// nothing.
TqvxReporter::~TqvxReporter() {
    delete m_preview;
}

TfrmReportPreview& TqvxReporter::Preview() {
    // Made at first use. The QPointer turns null when the preview is destroyed elsewhere, so the
    // next call makes a new one instead of using a dangling pointer.
    if (!m_preview) {
        m_preview = new TfrmReportPreview(
            m_context.prompter, m_workFolder.path().toStdString(), m_owner.data());
    }
    return *m_preview;
}

void TqvxReporter::Show(const QString& caption, ReportLayout layout) {
    TfrmReportPreview& preview = Preview();
    // With a hook set, nothing is shown modally, and the hook is skipped when SetReport answers
    // false.
    if (m_shown) {
        if (preview.SetReport(caption, std::move(layout))) {
            m_shown(preview);
        }
        return;
    }
    preview.ShowReport(caption, std::move(layout));
}

void TqvxReporter::PrintAVDevices() {
    Show(QStringLiteral("Audio Visual Device Report"),
         DeviceListLayout(ReadDeviceRows(m_context.SystemSettings().Database()), m_now()));
}

void TqvxReporter::PrintEventLog() {
    Show(QStringLiteral("Event Log Report"),
         EventLogLayout(ReadEventLogRows(m_context.SystemSettings().Database()), m_now()));
}

void TqvxReporter::PrintMacroDetail(IQVXUnitObj& unit, IQVXMacro& macro) {
    Show(QStringLiteral("Macro Detail Report"),
         MacroDetailLayout(FillMacroDetail(unit, macro), m_now()));
}

void TqvxReporter::PrintChannelRouting(const ChannelRoutingReport& report) {
    Show(QStringLiteral("Channel Report"), ChannelRouteLayout(report, m_now()));
}

void TqvxReporter::PrintSiteReport(IQVXSite& site, const QString& masterCaption) {
    SiteReport report;
    {
        // The inner scope ends the busy cursor before Show, which may stay open modally; without
        // it the cursor would stay busy over the preview.
        const controls::BusyCursor busy;
        report = FillSiteReport(site, masterCaption);
    }
    Show(QStringLiteral("Site Report"), SiteReportLayout(report, m_now()));
}

void TqvxReporter::PrintUnitReport(IQVXUnitObj& unit) {
    Show(QStringLiteral("Unit Report"),
         UnitReportLayout(FillUnit(unit, QStringLiteral("Device1")), m_now()));
}

void TqvxReporter::PrintConversionLog(const QString& lines) {
    Show(QStringLiteral("Conversion Log"), ConversionLogLayout(lines, m_now()));
}

void InstallReporter(shell::TfrmMain& window) {
    shell::ConsoleContext& context = window.Context();
    // The window is the reporter's QObject parent and deletes it, so the entry points below may
    // keep the bare pointer as long as the window lives.
    auto* reporter = new TqvxReporter(context, &window);
    shell::Prompter& prompter = context.prompter;
    // Looked up at each print and not at installation, so the caption follows the site selected at
    // that moment.
    const auto masterCaption = [&window] {
        const shell::TQVXSiteItem* site = window.SiteMan().SelectedSite();
        return site ? shell::MasterUnitCaption(*site) : QStringLiteral("<None>");
    };
    shell::EntryPoints& entries = context.entryPoints;
    entries.PrintAVDevices = [reporter, &prompter] {
        shell::Guarded(prompter, [reporter] { reporter->PrintAVDevices(); });
    };
    entries.PrintEventLog = [reporter, &prompter] {
        shell::Guarded(prompter, [reporter] { reporter->PrintEventLog(); });
    };
    entries.PrintConversionLog = [reporter, &prompter](const QString& lines) {
        shell::Guarded(prompter, [&] { reporter->PrintConversionLog(lines); });
    };
    entries.PrintMacroDetail = [reporter, &prompter](IQVXUnitObj& unit, int macro) {
        shell::Guarded(prompter, [&] {
            // A failed lookup throws from Check; a lookup that succeeds without an object prints
            // nothing.
            com::ComPtr<IQVXMacro> object;
            shell::Check(
                unit.get_QVXMacro(static_cast<short>(macro), object.ReleaseAndGetAddressOf()));
            if (object) {
                reporter->PrintMacroDetail(unit, *object);
            }
        });
    };
    entries.PrintSiteReport = [reporter, masterCaption](IQVXSite& site) {
        reporter->PrintSiteReport(site, masterCaption());
    };
    entries.PrintUnitReport = [reporter](IQVXSite&, IQVXUnitObj& unit) {
        reporter->PrintUnitReport(unit);
    };
    InstallChannelRouting(window, [reporter](const ChannelRoutingReport& report) {
        reporter->PrintChannelRouting(report);
    });
}

}  // namespace diagnostics
