/*
 * Turns a firmware file's first two lines into a label, and the units' upload reports into texts
 * and decisions. SetUnits lays down one slot per unit and StartUpload sets those slots pending
 * again; Report then ticks each slot off once and, at the last, chooses between a reset and
 * enabling the controls. Throughout, m_pending equals the number of false entries in m_finished.
 */
#include "console/shell/firmware_loader_presenter.h"

#include <QRegularExpression>
#include <QStringList>

namespace shell {

namespace {

QStringList Fields(const QString& line) {
    // A run of blanks and commas is one separator: "A, 1.2  B" gives the three fields A, 1.2 and
    // B.
    static const QRegularExpression kSeparators(QStringLiteral("[ ,]+"));
    return line.split(kSeparators, Qt::SkipEmptyParts);
}

}  // namespace

QString FirmwareInfo::Label() const {
    return QStringLiteral("Firmware File: %1 \"Date %2\"").arg(version, date);
}

std::optional<FirmwareInfo> ParseFirmwareHeader(const QString& firstLine,
                                                const QString& secondLine) {
    if (secondLine.isEmpty()) {
        return std::nullopt;
    }
    const QStringList versionFields = Fields(secondLine);
    const QStringList dateFields = Fields(firstLine);
    if (versionFields.size() < 3 || dateFields.size() < 3) {
        return std::nullopt;
    }
    const QString& date = dateFields[2];
    // "20240315" becomes "03/15/2024".
    return FirmwareInfo{
        versionFields[1] + QLatin1Char(' ') + versionFields[2],
        date.mid(4, 2) + QLatin1Char('/') + date.mid(6, 2) + QLatin1Char('/') + date.left(4)};
}

void FirmwareLoaderPresenter::SetUnits(const std::vector<bool>& running) {
    m_finished.clear();
    m_pending = 0;
    // Running {true, false, true} gives m_finished {false, true, false} and m_pending 2.
    for (bool unitRunning : running) {
        m_finished.push_back(!unitRunning);
        m_pending += unitRunning ? 1 : 0;
    }
    m_upgraded = false;
    m_resetSent = false;
}

void FirmwareLoaderPresenter::StartUpload() {
    // Keeps the slot count of SetUnits, which must therefore run first: without slots no report is
    // counted.
    m_finished.assign(m_finished.size(), false);
    m_pending = UnitCount();
    m_upgraded = false;
    m_resetSent = false;
}

UploadStep FirmwareLoaderPresenter::Report(int slot, const UploadReport& report) {
    UploadStep step;
    if (report.finished) {
        if (report.status == kStatusNotCompatible) {
            step.cellText = QStringLiteral("Not Compatible");
        } else if (report.status == kStatusUpgraded) {
            step.cellText = QStringLiteral("Finished/Upgraded");
            // Set before the countdown below, so that an upgrade of the last unit still leads to
            // the reset.
            m_upgraded = true;
        }
        // A unit's repeated finish report must not count again: the reset would reboot the
        // units that still program their flash.
        if (slot >= 0 && slot < UnitCount() && !m_finished[static_cast<std::size_t>(slot)]) {
            m_finished[static_cast<std::size_t>(slot)] = true;
            --m_pending;
            if (m_pending == 0) {
                // Two units that report 254 and then 255 take m_pending from 2 to 0 and give
                // sendReset; 254 from both gives enableControls instead.
                step.sendReset = m_upgraded && !m_resetSent;
                m_resetSent = m_resetSent || step.sendReset;
                step.enableControls = !m_upgraded;
            }
        }
    } else {
        step.cellText = report.percent >= 100 ? QStringLiteral("Programming Flash")
                                              : QStringLiteral("%1%").arg(report.percent);
    }
    if (report.status != kStatusNotCompatible) {
        step.statusText = QStringLiteral("Upload: ") + step.cellText;
    }
    return step;
}

}  // namespace shell
