#pragma once

#include <deque>
#include <memory>

#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/av_devices_presenter.h"
#include "console/diagnostics/device_store.h"
#include "tests/console/support/service_site_fixture.h"

namespace diagnostics {

// The index of the device table's column `name`, which must exist.
std::size_t Col(const char* name);

// The import's two questions answered from a script; each question asked is recorded.
class ScriptedQuestions final : public ImportQuestions {
  public:
    void QueueDuplicate(int result) { m_duplicates.push_back(result); }

    void QueueRename(QString name) { m_renames.push_back(std::move(name)); }

    int AskDuplicate(const QString& caption, const QString& message, bool offerApplyAll) override;
    QString AskRename(const QString& name) override;

    std::vector<QString> asked;  // the prompts' messages and "rename <name>", in order
    std::vector<bool> offeredApplyToAll;

  private:
    std::deque<int> m_duplicates;
    std::deque<QString> m_renames;
};

// The service in this process (for the page's microphone) and a working database from the
// shipped scripts plus five devices: "sm58", "Beta 87" (category
// 1), "MX418" and `a"b` (category 2) and the amplifier "AmpX" (4 channels).
class AvDeviceFixture : public test::ServiceSiteFixture {
  protected:
    AvDeviceFixture();

    // Appends a device; its dp_id.
    qint64 AddDevice(int type, int subtype, const QString& name, const QString& manufacturer = {});

    DeviceRow Stored(qint64 id) const { return *m_store.Row(id); }

    std::size_t Count() const { return m_store.Rows().size(); }

    // The texts of the message boxes shown so far.
    std::vector<QString> Messages() const;

    std::filesystem::path DataDir() const { return m_context.directories.DataDir(); }

    DeviceStore m_store;
    ScriptedQuestions m_questions;
    AvDevicesPresenter m_presenter;
    qint64 m_sm58 = 0;
    qint64 m_beta = 0;
    qint64 m_mx418 = 0;
    qint64 m_quoted = 0;
    qint64 m_amp = 0;
};

}  // namespace diagnostics
