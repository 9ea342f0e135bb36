// The site manager's documents and selection against the real service: opening (with the
// limit, missing files, file passwords and older documents), new sites, saving, closing and
// the selection that follows.

#include <sys/stat.h>

#include <QFile>
#include <filesystem>

#include "service/idl/channel_interfaces.h"
#include "tests/console/site_manager_fixture.h"

namespace shell {
namespace {

using test::ScriptedOwner;

// Runs the site manager's document and selection rules against the real service, with no
// connection involved. A test sets the scripted owner's answers first, then opens, creates, saves
// or closes a site, and compares the manager's state with the events the owner recorded. Since
// those events pile up, tests that count them after a setup clear them first. Refusals are checked
// from both sides: the error that was raised, and that no site was left behind.
class SiteManagerTest : public SiteManagerFixture {};

TEST_F(SiteManagerTest, FifthOpenWithFourSitesIsRefusedAndOpensNothing) {
    const QString document = MakeDocument("four.dvn", {{50, 0}});
    // The same document is opened four times, so the limit of four counts sites and not different
    // files.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_manager->OpenDocument(document)) << i;
    }
    m_owner.ClearEvents();
    EXPECT_FALSE(m_manager->OpenDocument(document));
    EXPECT_EQ(m_manager->Sites().Count(), 4);
    ASSERT_EQ(m_owner.Count("OnManagerError"), 1);
    const auto error = m_owner.EventsNamed("OnManagerError")[0];
    EXPECT_EQ(error.args[0].toString(), "Maximum number of sites reached.");
    EXPECT_EQ(error.args[2].toInt(), 0);
    // No site update means the fifth site was refused before it was added, not added and taken out
    // again.
    EXPECT_EQ(m_owner.Count("OnSiteUpdate"), 0);
    // The opening mark must be down after a refusal as well, or the manager would seem to be
    // opening for good.
    EXPECT_FALSE(m_manager->OpeningDocument());
}

TEST_F(SiteManagerTest, NewSitesTakeTheFirstFreeCaptionAndName) {
    TQVXSiteItem* first = m_manager->Sites().NewSite();
    TQVXSiteItem* second = m_manager->Sites().NewSite();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Caption(), "Untitled-1");
    EXPECT_EQ(first->SiteName(), "Site1");
    EXPECT_EQ(second->Caption(), "Untitled-2");
    EXPECT_EQ(second->SiteName(), "Site2");
    EXPECT_EQ(m_manager->SelectedSite(), second);
    m_manager->CloseSite(first);
    // Number 1 became free with the closed site, so the new one takes it instead of going on to 3.
    // Caption and name are both numbered this way.
    TQVXSiteItem* third = m_manager->Sites().NewSite();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Caption(), "Untitled-1");
    EXPECT_EQ(third->SiteName(), "Site1");
}

TEST_F(SiteManagerTest, RefusedNewSiteLeavesNothing) {
    // The owner can veto a new site. The caller then gets null, and no update is raised.
    m_owner.siteCreate = false;
    EXPECT_EQ(m_manager->Sites().NewSite(), nullptr);
    EXPECT_EQ(m_manager->Sites().Count(), 0);
    EXPECT_EQ(m_owner.Count("OnSiteUpdate"), 0);
}

TEST_F(SiteManagerTest, MissingFileAndRefusedPasswordOpenNoSite) {
    EXPECT_FALSE(
        m_manager->OpenDocument(QString::fromStdString((m_env.Root() / "none.dvn").string())));
    ASSERT_EQ(ManagerErrors(), std::vector<QString>{"File not found!"});

    com::ComPtr<IQVXSite> site = CreateSite();
    // The password is set before saving, so it is stored in the document and opening it leads to a
    // query.
    ASSERT_EQ(site->put_FilePassword(u"opensesame"), S_OK);
    const std::filesystem::path file = m_env.Root() / "locked.dvn";
    ASSERT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    m_owner.accessGranted = false;
    EXPECT_FALSE(m_manager->OpenDocument(QString::fromStdString(file.string())));
    EXPECT_EQ(m_manager->Sites().Count(), 0);
    EXPECT_FALSE(m_manager->OpeningDocument());
    EXPECT_EQ(m_manager->SelectedSite(), nullptr);
    // One query in all: the missing file was reported without asking for a password.
    ASSERT_EQ(m_owner.queries.size(), 1u);
    EXPECT_EQ(m_owner.queries[0], "PassWordQuery File Password opensesame");

    m_owner.accessGranted = true;
    // The same file opens once the owner grants access, so the earlier refusal left nothing behind
    // that blocks it.
    EXPECT_TRUE(m_manager->OpenDocument(QString::fromStdString(file.string())));
    EXPECT_EQ(m_manager->Sites().Count(), 1);
}

TEST_F(SiteManagerTest, DocumentUnitsComeInLoadingOrderAndTheFirstIsSelected) {
    const QString document =
        MakeDocument("six.dvn", {{55, 0}, {54, 0}, {53, 0}, {52, 0}, {50, 0}, {51, 0}});
    ASSERT_TRUE(m_manager->OpenDocument(document));
    TQVXSiteItem* item = m_manager->SelectedSite();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Caption(), "six");
    EXPECT_EQ(
        UnitsOf(*item),
        (std::vector<std::pair<int, int>>{{50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0}}))
        << "sorted by type once taken over";
    // Taken over in the loading order, each added item sorted in at once.
    std::vector<int> addedTypes;
    for (const auto& event : m_owner.EventsNamed("OnUnitUpdate")) {
        for (int i = 0; i < item->Units().Count(); ++i) {
            // The event carries the item, not its type, so the type is found by matching the item
            // against the list as it stands at the end.
            if (event.args[1].toInt() == udAdd &&
                ScriptedOwner::Item(item->Units().GetItem(i)) == event.args[0]) {
                addedTypes.push_back(item->Units().GetItem(i)->TypeID());
            }
        }
    }
    // Type 51 is added before 50, yet 50 is the one selected: the selection follows the sorted
    // list and not the order of loading.
    EXPECT_EQ(addedTypes, (std::vector<int>{51, 50, 52, 53, 54, 55}));
    ASSERT_TRUE(item->SelectedUnit());
    EXPECT_EQ(item->SelectedUnit()->TypeID(), 50) << "the first item after sorting";
    EXPECT_EQ(m_manager->SelectedUnit(), item->SelectedUnit());
    // The six units add up to 36, and one of them adds nothing.
    EXPECT_EQ(item->MicWeight(), 4 + 8 + 0 + 8 + 8 + 8);
    EXPECT_EQ(m_manager->DocumentFolder(), QString::fromStdString(m_env.Root().string()));
}

TEST_F(SiteManagerTest, DamagedOlderDocumentIsReportedAndOpensNoSite) {
    const std::filesystem::path file = m_env.Root() / "OLD.QFS";
    QFile damaged(QString::fromStdString(file.string()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\xFF\xFF\xFF\xFF garbage");
    // Closed before opening, so that the bytes are on disk when the manager reads the file.
    damaged.close();
    EXPECT_FALSE(m_manager->OpenDocument(damaged.fileName()));
    const auto conversion = m_owner.EventsNamed("OnConversionError");
    ASSERT_FALSE(conversion.empty());
    // The conversion error names the file without its folder. The failed open then raises a
    // manager error of its own, with the code kOpenFailed.
    EXPECT_EQ(conversion[0].args[1].toString(), "Converting OLD.QFS");
    const auto errors = m_owner.EventsNamed("OnManagerError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].args[2].toInt(), TQVXSiteManager::kOpenFailed);
    EXPECT_FALSE(errors[0].args[0].toString().isEmpty());
    EXPECT_EQ(m_manager->Sites().Count(), 0);
    EXPECT_FALSE(m_manager->OpeningDocument());
}

TEST_F(SiteManagerTest, RefusedSaveReportsAndStaysDirty) {
    TQVXSiteItem* item = m_manager->Sites().NewSite();
    ASSERT_TRUE(item);
    // This change makes the site dirty, which the refused save must not undo.
    ASSERT_EQ(item->Site().put_Author(u"someone"), S_OK);
    // A name the service refuses (longer than a path may be), whoever runs the test.
    const QString tooLong =
        QString::fromStdString(m_env.Root().string()) + "/" + QString(300, 'x') + ".dvn";
    EXPECT_FALSE(item->SaveDocument(tooLong));
    EXPECT_EQ(ManagerErrors(), std::vector<QString>{"Error: Saving Site Document."});
    VARIANT_BOOL dirty = VARIANT_FALSE;
    item->Site().get_Dirty(&dirty);
    EXPECT_NE(dirty, VARIANT_FALSE);
    // The caption changes only with a successful save, where it becomes the file name without its
    // extension.
    EXPECT_EQ(item->Caption(), "Untitled-1");

    EXPECT_TRUE(item->SaveDocument(QString::fromStdString((m_env.Root() / "kept.dvn").string())));
    EXPECT_EQ(item->Caption(), "kept");
    item->Site().get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_FALSE);
}

TEST_F(SiteManagerTest, ClosingTheSelectedSiteSelectsANeighbour) {
    struct Case {
        int sites;
        int closed;
        int selectedAfter;  // -1: none
    };

    // Closing the middle of three selects the one before it, index 0. Closing the first selects
    // the one after it, index 1. Closing the only site selects none.
    for (const Case c : {Case{3, 1, 0}, Case{3, 0, 1}, Case{1, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.sites << " sites, closing " << c.closed);
        std::vector<TQVXSiteItem*> items;
        for (int i = 0; i < c.sites; ++i) {
            items.push_back(m_manager->Sites().NewSite());
        }
        // Each new site takes the selection, so the one to be closed has to be selected again
        // first.
        items[c.closed]->SetSelected(true);
        ASSERT_EQ(m_manager->SelectedSite(), items[c.closed]);
        m_owner.ClearEvents();
        m_manager->CloseSite(items[c.closed]);
        if (c.selectedAfter < 0) {
            EXPECT_EQ(m_manager->SelectedSite(), nullptr);
            // With no site left, the owner still gets a quality of 0 and a selection of nothing,
            // so a display can clear itself.
            const auto quality = m_owner.EventsNamed("OnSiteQualityChanged");
            ASSERT_FALSE(quality.empty());
            EXPECT_EQ(quality.back().args[0].toInt(), 0);
            const auto selection = m_owner.EventsNamed("OnUnitSelectionChange");
            ASSERT_FALSE(selection.empty());
            EXPECT_EQ(selection.back().args[0], ScriptedOwner::Item(nullptr));
            EXPECT_EQ(selection.back().args[1], ScriptedOwner::Item(nullptr));
        } else {
            // The index refers to the positions before closing, as the vector still holds every
            // pointer. The closed item's pointer is not used again.
            EXPECT_EQ(m_manager->SelectedSite(), items[c.selectedAfter]);
            EXPECT_TRUE(items[c.selectedAfter]->Selected());
        }
        const auto updates = m_owner.EventsNamed("OnSiteUpdate");
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back().args[1].toInt(), sdDelete);
        // Removes the remaining sites, so that the next case starts from none.
        m_manager->Sites().Clear();
    }
}

TEST_F(SiteManagerTest, NewSiteAndNewUnitLeaveTheOperatorsClipboard) {
    com::ComPtr<IQVXSite> site = CreateSite();
    com::ComPtr<IQVXUnitObj> unit = AddUnit(*site, ID_QVXTykUnit, 0);
    com::ComPtr<IQVXOutput> output = Output(*unit, 1);
    ASSERT_EQ(output->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    VARIANT_BOOL canPaste = VARIANT_FALSE;
    ASSERT_EQ(output->get_CanPaste(&canPaste), S_OK);
    // The copy must have worked first, or the check at the end would say nothing about the
    // clipboard being kept.
    ASSERT_NE(canPaste, VARIANT_FALSE);

    TQVXSiteItem* item = m_manager->Sites().NewSite();
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->Units().CreateUnit(50));
    // Reset so that the second answer has to come from the service and not from the first call.
    canPaste = VARIANT_FALSE;
    ASSERT_EQ(output->get_CanPaste(&canPaste), S_OK);
    EXPECT_NE(canPaste, VARIANT_FALSE);
}

TEST_F(SiteManagerTest, ModeChangesOnlyWithTheOwnersConsent) {
    m_owner.modeChange = false;
    // The owner refuses, so the mode stays at its starting value and no change is announced.
    m_manager->SetMode(mtPreset);
    EXPECT_EQ(m_manager->Mode(), mtConfig);
    EXPECT_EQ(m_owner.Count("OnModeChanged"), 0);
    m_owner.modeChange = true;
    m_manager->SetMode(mtPreset);
    EXPECT_EQ(m_manager->Mode(), mtPreset);
    EXPECT_EQ(m_owner.Count("OnModeChanged"), 1);
    EXPECT_FALSE(m_manager->CanAddSite()) << "sites are added in configuration mode only";
}

TEST_F(SiteManagerTest, SiteMadeForAConnectionIsNamedAndAuthoredByTheUser) {
    TQVXSiteItem* item = m_manager->Sites().AddForDocument();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->SiteName(), "Site1");
    BSTR author;
    ASSERT_EQ(item->Site().get_Author(&author), S_OK);
    // The author depends on who runs the test, so only its presence is checked.
    EXPECT_FALSE(author.empty());
    EXPECT_EQ(m_manager->SelectedSite(), item);
}

}  // namespace
}  // namespace shell
