// The unit items of a site: the limits of a site, names and device ids of new units, free
// device ids, the selection after a deletion, and a document with more units than the limits.

#include "tests/console/site_manager_fixture.h"

namespace shell {
namespace {

using test::ScriptedOwner;

// Googletest builds a new fixture for each test, so a test starts with a newly created site and
// nothing carries over from the one before. The pointer is borrowed from the manager and is not
// released here.
class UnitItemsTest : public SiteManagerFixture {
  protected:
    void SetUp() override {
        m_site = m_manager->Sites().NewSite();
        ASSERT_TRUE(m_site);
    }

    // Creates `count` units of `type`; each must be accepted.
    void CreateUnits(int type, int count) {
        // A failed ASSERT returns only from this helper, not from the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, which stops the test as well.
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(m_site->Units().CreateUnit(type)) << "type " << type << ", unit " << i;
        }
    }

    TQVXSiteItem* m_site = nullptr;
};

TEST_F(UnitItemsTest, LimitsOfOneTypeAndOfTheMicrophoneBudget) {
    struct Case {
        std::vector<std::pair<int, int>> accepted;  // type, count
        int refused;
        QString text;
        QVariantList args;
    };

    // The first and last cases fill the limit of a single type, 8 units of type 50 and 16 of type
    // 52. The middle case has just two units of type 51, yet a third is refused, because the eight
    // units of four types together use up the shared microphone budget. The placeholder stays
    // unreplaced in the expected text, since the owner receives the arguments separately.
    const Case cases[] = {
        {{{50, 8}}, 50, "Unit can't be created! Maximum number of %ss exceeded.", {"DovranceMerq"}},
        {{{51, 2}, {53, 2}, {54, 2}, {55, 2}},
         51,
         "Unit can't be created! Maximum number of mic's exceeded.",
         {}},
        {{{52, 16}},
         52,
         "Unit can't be created! Maximum number of %ss exceeded.",
         {"DovrancePlux"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Units left by the previous case would count towards this one's limits.
        m_site->Units().Clear();
        for (const auto& [type, count] : c.accepted) {
            ASSERT_NO_FATAL_FAILURE(CreateUnits(type, count));
        }
        // Dropping the events of the setup lets the count below cover just the two calls that
        // follow. Together they may report one error, so asking CanAddUnit and then trying
        // CreateUnit must not report the refusal twice.
        m_owner.ClearEvents();
        EXPECT_FALSE(m_site->CanAddUnit(c.refused));
        EXPECT_EQ(m_site->Units().CreateUnit(c.refused), nullptr);
        const auto errors = m_owner.EventsNamed("OnManagerError");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].args[0].toString(), c.text);
        EXPECT_EQ(errors[0].args[1].toList(), c.args);
        EXPECT_EQ(errors[0].args[2].toInt(), 0);
    }
    // A full microphone budget still takes a unit without microphones.
    EXPECT_EQ(m_site->MicWeight(), 0);
    // The last case left sixteen units of type 52, and the weight of 0 just checked shows that
    // they use none of the budget. The budget is now filled from an empty site.
    m_site->Units().Clear();
    ASSERT_NO_FATAL_FAILURE(CreateUnits(51, 2));
    ASSERT_NO_FATAL_FAILURE(CreateUnits(53, 2));
    ASSERT_NO_FATAL_FAILURE(CreateUnits(54, 2));
    ASSERT_NO_FATAL_FAILURE(CreateUnits(55, 2));
    EXPECT_EQ(m_site->MicWeight(), 64);
    EXPECT_TRUE(m_site->CanAddUnit(52));
    EXPECT_TRUE(m_site->Units().CreateUnit(52));
}

TEST_F(UnitItemsTest, TypesAreLimitedIndependently) {
    // Six units of type 53 stay below its limit of 8, and a unit of type 55 is counted under its
    // own type: 6 and 1, 7 in total.
    ASSERT_NO_FATAL_FAILURE(CreateUnits(53, 6));
    EXPECT_TRUE(m_site->Units().CreateUnit(55));
    EXPECT_EQ(m_site->UnitCount(53), 6);
    EXPECT_EQ(m_site->UnitCount(55), 1);
    EXPECT_EQ(m_site->TotalUnits(), 7);
}

TEST_F(UnitItemsTest, NewUnitsTakeTheFirstFreeNameAndDeviceId) {
    TQVXUnitItem* first = m_site->Units().CreateUnit(51);
    TQVXUnitItem* second = m_site->Units().CreateUnit(51);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name(), "DovranceJyr-0");
    EXPECT_EQ(first->GetDeviceID(), 0);
    EXPECT_EQ(second->Name(), "DovranceJyr-1");
    EXPECT_EQ(second->GetDeviceID(), 1);
    // The owner is asked before a unit is added, with the type and the device id that the unit is
    // to get.
    EXPECT_EQ(m_owner.queries.back(), "UnitCreate 51 1");
    // Deleting the first unit frees the name suffix 0 and device id 0 while 1 stays in use. The
    // third unit must fill that gap rather than continue with 2.
    m_site->Units().Delete(first);
    TQVXUnitItem* third = m_site->Units().CreateUnit(51);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Name(), "DovranceJyr-0");
    EXPECT_EQ(third->GetDeviceID(), 0);
    EXPECT_EQ(UnitsOf(*m_site), (std::vector<std::pair<int, int>>{{51, 0}, {51, 1}}));
    EXPECT_EQ(m_manager->SelectedUnit(), third);
}

TEST_F(UnitItemsTest, RefusedUnitIsNotAdded) {
    // The owner answers the creation query with a refusal. The unit must then be absent both from
    // the list of items and from the underlying site object.
    m_owner.unitCreate = false;
    EXPECT_EQ(m_site->Units().CreateUnit(50), nullptr);
    EXPECT_EQ(m_site->Units().Count(), 0);
    // Starting from the opposite value shows that the call really wrote its answer.
    VARIANT_BOOL has = VARIANT_TRUE;
    ASSERT_EQ(m_site->Site().get_HasUnit(ID_QVXTykUnit, 0, &has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
}

TEST_F(UnitItemsTest, FreeDeviceIdsOfferOnlyTheTypesRange) {
    // The result is a bit mask in which bit n stands for device id n. Eight ids give 0x00FF; once
    // ids 0 and 1 are taken, 0x00FC is left. Type 52 has sixteen ids, so taking id 0 turns 0xFFFF
    // into 0xFFFE, and units of type 51 do not affect it.
    EXPECT_EQ(m_site->FreeDeviceIDs(51), 0x00FF);
    EXPECT_EQ(m_site->FreeDeviceIDs(52), 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(CreateUnits(51, 2));
    ASSERT_NO_FATAL_FAILURE(CreateUnits(52, 1));
    EXPECT_EQ(m_site->FreeDeviceIDs(51), 0x00FC);
    EXPECT_EQ(m_site->FreeDeviceIDs(52), 0xFFFE);
    EXPECT_EQ(TQVXSiteManager::MaxUnitsOfType(52), 16);
    EXPECT_EQ(TQVXSiteManager::MaxUnitsOfType(53), 8);
    EXPECT_EQ(TQVXSiteManager::MaxUnitsOfType(49), 0);
}

TEST_F(UnitItemsTest, DeletingTheSelectedUnitSelectsANeighbour) {
    struct Case {
        int units;
        int deleted;
        int selectedAfter;  // index among the units before the deletion; -1: none
    };

    // The unit before the deleted one is preferred: deleting index 1 of 3 selects index 0.
    // Deleting index 0 has no predecessor, so index 1 follows, and deleting the sole unit leaves
    // no selection.
    for (const Case c : {Case{3, 1, 0}, Case{3, 0, 1}, Case{1, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.units << " units, deleting " << c.deleted);
        m_site->Units().Clear();
        ASSERT_NO_FATAL_FAILURE(CreateUnits(50, c.units));
        // The pointers are collected before the deletion, so that the indices of the case keep
        // their meaning after the list has shrunk.
        std::vector<TQVXUnitItem*> units;
        for (int i = 0; i < c.units; ++i) {
            units.push_back(m_site->Units().GetItem(i));
        }
        // A new unit becomes the selected one, so the unit to delete has to be selected
        // explicitly.
        units[c.deleted]->SetSelected(true);
        ASSERT_EQ(m_manager->SelectedUnit(), units[c.deleted]);
        m_owner.ClearEvents();
        m_site->Units().Delete(units[c.deleted]);
        TQVXUnitItem* expected = c.selectedAfter < 0 ? nullptr : units[c.selectedAfter];
        EXPECT_EQ(m_site->SelectedUnit(), expected);
        EXPECT_EQ(m_manager->SelectedUnit(), expected);
        const auto selection = m_owner.EventsNamed("OnUnitSelectionChange");
        ASSERT_FALSE(selection.empty());
        EXPECT_EQ(selection.back().args[1], ScriptedOwner::Item(expected));
        const auto updates = m_owner.EventsNamed("OnUnitUpdate");
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back().args[1].toInt(), udDelete);
        VARIANT_BOOL has = VARIANT_TRUE;
        // The index serves as device id here, because units created after Clear take the ids 0, 1,
        // 2 in order.
        ASSERT_EQ(m_site->Site().get_HasUnit(ID_QVXTykUnit, static_cast<short>(c.deleted), &has),
                  S_OK);
        EXPECT_EQ(has, VARIANT_FALSE) << "removed from the site object";
    }
}

TEST_F(UnitItemsTest, DocumentBeyondTheLimitsShowsTheFirstAndSaysHowManyAreNot) {
    std::vector<std::pair<int, int>> units;
    // Eight units of type 51 use up the microphone budget. The units of types 50 and 53 that
    // follow no longer fit, but the one of type 52 after them needs no microphones and is shown,
    // so a unit that does not fit must not end the loading.
    for (int id = 0; id < 8; ++id) {
        units.emplace_back(51, id);
    }
    units.emplace_back(50, 0);
    units.emplace_back(53, 0);
    units.emplace_back(52, 0);
    const QString document = MakeDocument("full.dvn", units);
    m_owner.ClearEvents();
    ASSERT_TRUE(m_manager->OpenDocument(document));
    TQVXSiteItem* item = m_manager->SelectedSite();
    ASSERT_TRUE(item);
    std::vector<std::pair<int, int>> shown(units.begin(), units.begin() + 8);
    shown.emplace_back(52, 0);
    EXPECT_EQ(UnitsOf(*item), shown);
    const auto errors = m_owner.EventsNamed("OnManagerError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].args[0].toString(),
              "%d unit(s) exceed the limits of the site and are not shown.");
    // Eleven units less the nine shown leave 2, reported in one message rather than one per unit.
    EXPECT_EQ(errors[0].args[1].toList(), QVariantList{2});
    // They stay in the document.
    VARIANT_BOOL has = VARIANT_FALSE;
    ASSERT_EQ(item->Site().get_HasUnit(ID_QVXTykUnit, 0, &has), S_OK);
    EXPECT_NE(has, VARIANT_FALSE);
}

TEST_F(UnitItemsTest, FeatureTestsFollowTheUnitType) {
    TQVXUnitItem* plux = m_site->Units().CreateUnit(52);
    TQVXUnitItem* merq = m_site->Units().CreateUnit(50);
    ASSERT_TRUE(plux && merq);
    EXPECT_FALSE(plux->HasGatingBuilder());
    EXPECT_TRUE(plux->HasTelco());
    EXPECT_FALSE(plux->HasAEC());
    EXPECT_TRUE(merq->HasAEC());
    EXPECT_TRUE(merq->HasMics());
    EXPECT_TRUE(merq->HasOutputs());
    EXPECT_EQ(plux->SelectedGroup, 7);
    // The fallback name is cut to the 15 characters a unit's host name may have.
    TQVXUnitItem* kasdre = m_site->Units().CreateUnit(55);
    ASSERT_TRUE(kasdre);
    // The numbered suffix survives the cut: 13 characters of the stem and the two of "-0" make 15.
    EXPECT_EQ(kasdre->Name(), "DovranceKasdr-0");
    EXPECT_EQ(merq->SelectedGroup, 3);
}

}  // namespace
}  // namespace shell
