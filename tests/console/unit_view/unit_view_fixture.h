#pragma once

#include <QStringList>
#include <memory>

#include "console/shell/dll_res.h"
#include "console/views/unit_view.h"
#include "platform/log/logger.h"
#include "tests/console/support/recording_movie_player.h"
#include "tests/console/support/service_site_fixture.h"

namespace test {

// A unit view on units of the service whose picture records what the view writes.
class UnitViewFixture : public ServiceSiteFixture {
  protected:
    UnitViewFixture();

    // Binds and activates a unit of `type`; the recorded writes start afresh.
    void Bind(int type, short deviceId = 0);

    // The "Write" values recorded since the last Bind or ClearWrites.
    QStringList Writes() const;
    // The values of variable `name` recorded.
    QStringList Written(const QString& name) const;

    void ClearWrites() const { m_player->writes.clear(); }

    // The picture answers its hit tests with (letter, channel).
    void PointAt(const QString& letter, int channel) const;
    void DragOver(const QString& letter, int channel) const;

    template <typename I>
    com::ComPtr<I> Channel(eGroup group, short channel) const {
        return m_view->GetChannelAs<I>(group, channel);
    }

    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "unit view test"};
    shell::TDLLRes m_resources;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    RecordingMoviePlayer* m_player = nullptr;
    shell::TUserInterface m_ui;
    std::unique_ptr<views::TfrmUnitView> m_view;
};

}  // namespace test
