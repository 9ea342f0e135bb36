#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace shell {

// What a firmware file says of itself in its first two lines.
struct FirmwareInfo {
    QString version;
    QString date;  // MM/DD/YYYY

    // "Firmware File: <version> "Date <date>"".
    QString Label() const;
};

// The version (fields 2 and 3 of the second line) and date (field 3 of the first line,
// YYYYMMDD rearranged by position) of a firmware file's two first lines; fields are separated
// by blanks or commas. Nothing when the second line is empty or a line has fewer than three
// fields.
std::optional<FirmwareInfo> ParseFirmwareHeader(const QString& firstLine,
                                                const QString& secondLine);

// One progress report of a unit's upload.
struct UploadReport {
    bool finished = false;
    int status = 0;
    int percent = 0;
};

// What the loader does after a report.
struct UploadStep {
    QString cellText;                   // the unit's Upload cell
    std::optional<QString> statusText;  // status panel 1, unless it keeps its text
    bool sendReset = false;             // every unit has finished and one was upgraded
    bool enableControls = false;        // every unit has finished and none was upgraded
};

inline constexpr int kStatusNotCompatible = 254;
inline constexpr int kStatusUpgraded = 255;

// The loader's unit slots without a display: which units still upload, whether one was
// upgraded, and when the site is reset. A unit counts as finished once, however often it
// reports so.
class FirmwareLoaderPresenter {
  public:
    // The listed units, in order; `running[i]` when unit i's upload has not finished.
    void SetUnits(const std::vector<bool>& running);

    int UnitCount() const { return static_cast<int>(m_finished.size()); }

    int Pending() const { return m_pending; }

    bool Uploading() const { return m_pending > 0; }

    // Upload Firmware: every listed unit is pending again.
    void StartUpload();
    UploadStep Report(int slot, const UploadReport& report);

  private:
    std::vector<bool> m_finished;
    int m_pending = 0;
    bool m_upgraded = false;
    bool m_resetSent = false;
};

}  // namespace shell
