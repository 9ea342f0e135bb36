#pragma once

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/shell/site_manager.h"
#include "tests/console/support/scripted_owner.h"
#include "tests/console/support/sim_site_fixture.h"

namespace shell {

// A site manager over the real service (and, for connections, the simulated site), owned by a
// scripted owner that records its events.
class SiteManagerFixture : public test::SimSiteFixture {
  protected:
    SiteManagerFixture() {
        m_manager = std::make_unique<TQVXSiteManager>(m_context, m_owner);
        m_owner.Attach(*m_manager);
    }

    ~SiteManagerFixture() override {
        m_manager.reset();
        // Events still queued from the service's threads hold their senders, and so the
        // sites; their links are cut, so running them only lets go.
        QCoreApplication::processEvents();
    }

    // A site document in the test's folder holding units at (type, device id).
    QString MakeDocument(const QString& name, const std::vector<std::pair<int, int>>& units) {
        com::ComPtr<IQVXSite> site = CreateSite();
        for (const auto& [type, id] : units) {
            AddUnit(*site, static_cast<eObjectType>(type), static_cast<short>(id));
        }
        const std::filesystem::path file = m_env.Root() / name.toStdString();
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        return QString::fromStdString(file.string());
    }

    // The types and device ids of a site's unit items, in order.
    static std::vector<std::pair<int, int>> UnitsOf(const TQVXSiteItem& item) {
        std::vector<std::pair<int, int>> units;
        for (int i = 0; i < item.Units().Count(); ++i) {
            units.emplace_back(item.Units().GetItem(i)->TypeID(),
                               item.Units().GetItem(i)->GetDeviceID());
        }
        return units;
    }

    // The format texts of the manager errors raised so far.
    std::vector<QString> ManagerErrors() const {
        std::vector<QString> texts;
        for (const auto& event : m_owner.EventsNamed("OnManagerError")) {
            texts.push_back(event.args[0].toString());
        }
        return texts;
    }

    test::ScriptedOwner m_owner;
    std::unique_ptr<TQVXSiteManager> m_manager;
};

}  // namespace shell
