/*
 * Checks how objects in a tree share their state: addresses come down from the parents, dirty
 * state and quality rise to them, and snapshots, connection state and outgoing packets travel
 * along the same links. The tests build either a site with two units of two channels or a single
 * unit with three channels. Model calls on shared state are made under a Guard, while Adopt and
 * the property calls run without one. Events raised under a Guard reach the sinks after its
 * release, so the sinks are checked for them after the guarded blocks.
 */
#include "service/model/base_obj.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/test_device.h"

namespace {

using testdev::EventSink;
using testdev::TestDevice;

using Ptr = com::ComPtr<TestDevice>;

// A fake site with two units (device ids 2 and 4), each with two output channels (3 and 5).
struct Tree {
    // Builds from the top down: a unit joins the site at level 0 under its device id, then its
    // channels join it at level 1. channels[1][0] thus becomes channel 3 of unit 4.
    Tree() {
        site = TestDevice::Create({ID_QVXSite, grp_UNKNOWN, true});
        site->SetClipboard(std::make_shared<core::ServerClipboard>(store));
        for (std::size_t u = 0; u < units.size(); ++u) {
            units[u] = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
            site->Adopt(*units[u], 0, kUnitIds[u]);
            for (std::size_t c = 0; c < 2; ++c) {
                channels[u][c] = TestDevice::Create({ID_QVXOutput, grp_O, false});
                units[u]->Adopt(*channels[u][c], 1, kChannels[c]);
            }
        }
    }

    // Takes the channels off before their unit, each under a guard of its own object. A guard that
    // a test declares after its Tree is released before this runs, since locals are destroyed in
    // reverse order.
    ~Tree() {
        for (std::size_t u = 0; u < units.size(); ++u) {
            for (Ptr& channel : channels[u]) {
                CQVXBaseObj::Guard guard(*channel);
                channel->Detach();
            }
            CQVXBaseObj::Guard guard(*units[u]);
            units[u]->Detach();
        }
    }

    static constexpr std::array<std::uint32_t, 2> kUnitIds{2, 4};

    // Declared ahead of the objects so that it is destroyed after them: the clipboard given to the
    // site is built on it.
    mem::CMemObjCollection store;  // the module's object store
    static constexpr std::array<std::uint32_t, 2> kChannels{3, 5};

    Ptr site;
    std::array<Ptr, 2> units;
    std::array<std::array<Ptr, 2>, 2> channels;
};

TEST(BaseObj_Tree, ChildrenTakeTheirAddressFromTheParents) {
    Tree tree;
    CQVXBaseObj::Guard guard(*tree.site);
    // The unit's id stands at level 0 and the channel's own number at level 1; levels not in use
    // are 0.
    const auto& address = tree.channels[1][0]->GetAddress();
    EXPECT_EQ(address, (std::array<std::uint32_t, 4>{4, 3, 0, 0}));
    EXPECT_EQ(tree.channels[1][0]->GetIndex(0), 4u);
    // The address has levels 0 to 3, so asking for level 4 must give 0.
    EXPECT_EQ(tree.channels[1][0]->GetIndex(4), 0u);
    EXPECT_EQ(tree.site->GetChildCounter(), 2);
}

TEST(BaseObj_Dirty, SettingRisesToTheRootAndFiresOnceThere) {
    Tree tree;
    auto siteSink = com::Make<EventSink>();
    auto unitSink = com::Make<EventSink>();
    auto channelSink = com::Make<EventSink>();
    testdev::Advise(tree.site.Get(), siteSink.Get());
    testdev::Advise(tree.units[0].Get(), unitSink.Get());
    testdev::Advise(tree.channels[0][1].Get(), channelSink.Get());

    {
        CQVXBaseObj::Guard guard(*tree.site);
        // Set on a leaf, the flag climbs through its own unit to the site; the sibling unit stays
        // clean.
        tree.channels[0][1]->SetDirty(true);
        EXPECT_TRUE(tree.units[0]->IsDirty());
        EXPECT_TRUE(tree.site->IsDirty());
        EXPECT_FALSE(tree.units[1]->IsDirty());
        // Events wait for the lock to be released.
        EXPECT_TRUE(siteSink->Get().dirty.empty());
    }
    EXPECT_EQ(siteSink->Get().dirty, std::vector<short>{1});
    EXPECT_TRUE(unitSink->Get().dirty.empty());
    EXPECT_TRUE(channelSink->Get().dirty.empty());

    {
        CQVXBaseObj::Guard guard(*tree.site);
        // Clearing works in the other direction, from the site down to the channel that was set.
        tree.site->SetDirty(false);
        EXPECT_FALSE(tree.channels[0][1]->IsDirty());
        EXPECT_FALSE(tree.units[0]->IsDirty());
    }
    // The sink keeps earlier events, so the clearing adds a 0 behind the first 1.
    EXPECT_EQ(siteSink->Get().dirty, (std::vector<short>{1, 0}));
}

// A unit with three channels, all at the default quality.
struct QualityFixture : ::testing::Test {
    QualityFixture() {
        unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
        for (std::size_t i = 0; i < channels.size(); ++i) {
            channels[i] = TestDevice::Create({ID_QVXOutput, grp_O, false});
            unit->Adopt(*channels[i], 1, static_cast<std::uint32_t>(i + 1));
        }
        sink = com::Make<EventSink>();
        testdev::Advise(unit.Get(), sink.Get());
    }

    // Only the channels are detached, as this unit was never adopted by a parent.
    ~QualityFixture() override {
        for (Ptr& channel : channels) {
            CQVXBaseObj::Guard guard(*channel);
            channel->Detach();
        }
    }

    // The guard is on the unit although a channel changes, because the change can carry on into
    // the unit. It ends on return, so the unit's event is out before the test looks at the sink.
    void SetChannel(std::size_t i, eQuality quality) {
        CQVXBaseObj::Guard guard(*unit);
        channels[i]->SetQuality(quality);
    }

    eQuality UnitQuality() {
        CQVXBaseObj::Guard guard(*unit);
        return unit->GetQuality();
    }

    Ptr unit;
    std::array<Ptr, 3> channels;
    com::ComPtr<EventSink> sink;
};

TEST_F(QualityFixture, UnitRisesToCurrentOnlyAfterItsLastChannel) {
    struct Step {
        std::size_t channel;
        eQuality quality;
        eQuality unitAfter;
    };

    // Each step works on the state the last one left. After steps one and two at least one channel
    // is still at default, which holds the unit there; the third channel lifts it to current.
    const Step steps[] = {
        {0, QUALITY_CURRENT, QUALITY_DEFAULT},
        {1, QUALITY_CURRENT, QUALITY_DEFAULT},
        {2, QUALITY_CURRENT, QUALITY_CURRENT},
        // One channel falling to pending takes the unit down at once, and back up after.
        {1, QUALITY_PENDING_UP, QUALITY_PENDING_UP},
        {1, QUALITY_CURRENT, QUALITY_CURRENT},
    };
    for (const Step& step : steps) {
        SetChannel(step.channel, step.quality);
        EXPECT_EQ(UnitQuality(), step.unitAfter) << "channel " << step.channel;
    }
    // Five steps give three events, since the first two leave the unit's quality as it was.
    EXPECT_EQ(sink->Get().qualities,
              (std::vector<eQuality>{QUALITY_CURRENT, QUALITY_PENDING_UP, QUALITY_CURRENT}));
}

TEST_F(QualityFixture, ParentWithDefaultChildrenTakesPendingButNotCache) {
    {
        CQVXBaseObj::Guard guard(*unit);
        // With all three channels at default, cache is refused and the unit keeps its old quality;
        // pending is taken even so. Only the accepted change fires an event.
        unit->SetQuality(QUALITY_CACHE);
        EXPECT_EQ(unit->GetQuality(), QUALITY_DEFAULT);
        unit->SetQuality(QUALITY_PENDING_DOWN);
        EXPECT_EQ(unit->GetQuality(), QUALITY_PENDING_DOWN);
    }
    EXPECT_EQ(sink->Get().qualities, std::vector<eQuality>{QUALITY_PENDING_DOWN});
}

TEST_F(QualityFixture, TreeQualityFiresOnceAndRecomputeFindsTheLowest) {
    {
        CQVXBaseObj::Guard guard(*unit);
        unit->SetTreeQuality(QUALITY_CURRENT);
        EXPECT_EQ(channels[2]->GetQuality(), QUALITY_CURRENT);
        channels[2]->SetTreeQuality(QUALITY_CACHE);
        // The qualified name calls the base class's own version, even where a derived class
        // overrides it.
        EXPECT_EQ(unit->CQVXBaseObj::TestQuality(), QUALITY_CACHE);
        EXPECT_EQ(unit->RecomputeQuality(), QUALITY_CACHE);
    }
    // SetTreeQuality of the unit, the channel's report of cache, then the recompute (already
    // signalled as cache: nothing more).
    EXPECT_EQ(sink->Get().qualities, (std::vector<eQuality>{QUALITY_CURRENT, QUALITY_CACHE}));
}

TEST(BaseObj_Quality, ChildBelowACurrentParentStartsAtCurrentError) {
    Ptr unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
    {
        // The block ends the guard before Adopt is called. The channel's quality is never set by
        // the test, so the value checked below comes from the adoption alone.
        CQVXBaseObj::Guard guard(*unit);
        unit->SetQuality(QUALITY_CURRENT);
    }
    Ptr channel = TestDevice::Create({ID_QVXOutput, grp_O, false});
    unit->Adopt(*channel, 1, 1);
    CQVXBaseObj::Guard guard(*unit);
    EXPECT_EQ(channel->GetQuality(), QUALITY_CURRENT_ERROR);
    channel->Detach();
}

// Setting a level clears the levels below it: from {5, 3, 2, 1}, value 7 at level 1 gives {5, 7,
// 0, 0}. The value 0xFFFF becomes the own index but leaves the 3 at its level, while the deeper
// levels are still cleared. Level -1 clears the whole address and keeps only the own index.
TEST(BaseObj_SetIndex, TableOfLevelsAndValues) {
    struct Case {
        int level;
        std::uint32_t value;
        std::array<std::uint32_t, 4> address;
        std::uint32_t ownIndex;
    };

    const Case cases[] = {
        {1, 7, {5, 7, 0, 0}, 7},
        {1, 0xFFFF, {5, 3, 0, 0}, 0xFFFF},
        {0, 9, {9, 0, 0, 0}, 9},
        {3, 4, {5, 3, 2, 4}, 4},
        {-1, 6, {0, 0, 0, 0}, 6},
    };
    for (const Case& c : cases) {
        Ptr device = TestDevice::Create({});
        CQVXBaseObj::Guard guard(*device);
        // Filled from level 0 downwards, as a higher level set later would wipe the deeper ones
        // again.
        device->SetIndex(0, 5);
        device->SetIndex(1, 3);
        device->SetIndex(2, 2);
        device->SetIndex(3, 1);
        device->SetIndex(c.level, c.value);
        EXPECT_EQ(device->GetAddress(), c.address) << c.level << " " << c.value;
        EXPECT_EQ(device->GetOwnIndex(), c.ownIndex);
        EXPECT_EQ(device->GetIndexLevel(), c.level);
    }
}

TEST(BaseObj_Children, RemovingOneKeepsTheCounterAndNoneClearsIt) {
    Tree tree;
    CQVXBaseObj::Guard guard(*tree.site);
    TestDevice& unit = *tree.units[0];
    // The counter is not the number of children: with one of two removed it stays at 2 while the
    // list holds one. Code that needs the real number must use the list.
    unit.RemoveChild(tree.channels[0][0].Get());
    EXPECT_EQ(unit.GetChildCounter(), 2);
    EXPECT_EQ(unit.GetChildren().size(), 1u);
    EXPECT_EQ(tree.channels[0][0]->GetParent(), nullptr);
    // A null child means all children, and only this brings the counter back to 0.
    unit.RemoveChild(nullptr);
    EXPECT_EQ(unit.GetChildCounter(), 0);
    EXPECT_TRUE(unit.GetChildren().empty());
}

TEST(BaseObj_Snapshot, ExceptTypeSkipsTheObjectAndItsChildren) {
    Tree tree;
    CQVXBaseObj::Guard guard(*tree.site);
    // The channels are of another type than the one left out, yet they get no snapshot either,
    // because the walk does not go below a skipped unit.
    tree.site->TakeSnapshot(true, ID_QVXUnitObj);
    EXPECT_TRUE(tree.site->HasSnapshot());
    EXPECT_FALSE(tree.units[0]->HasSnapshot());
    EXPECT_FALSE(tree.channels[0][0]->HasSnapshot());

    // ID_QVXNone leaves out nothing, so the same call now reaches the channels.
    tree.site->TakeSnapshot(true, ID_QVXNone);
    EXPECT_TRUE(tree.channels[1][1]->HasSnapshot());
}

TEST(BaseObj_Snapshot, RestoreBringsBackTheValuesAndMarksDirty) {
    Tree tree;
    TestDevice& channel = *tree.channels[0][0];
    ASSERT_EQ(channel.put_Gain(-10), S_OK);
    {
        CQVXBaseObj::Guard guard(*tree.site);
        // Cleared before the snapshot, as put_Gain has just changed the channel.
        tree.site->SetDirty(false);
        tree.site->TakeSnapshot(true, ID_QVXNone);
    }
    ASSERT_EQ(channel.put_Gain(5), S_OK);
    {
        CQVXBaseObj::Guard guard(*tree.site);
        // Cleared once more, so that the dirty flag found below can only come from the restore and
        // not from the second put_Gain.
        tree.site->SetDirty(false);
        tree.site->RestoreSnapshot(false, true, ID_QVXNone, true, true);
        EXPECT_TRUE(channel.IsDirty());
    }
    // Gain is kept in hundredths: the -10 in the snapshot comes back as -1000, replacing the 500
    // set after it.
    EXPECT_EQ(channel.GainHundredths(), -1000);
}

TEST(BaseObj_Clipboard, PasteFromUnit2Channel3OntoUnit4Channel3) {
    Tree tree;
    TestDevice& from = *tree.channels[0][0];
    TestDevice& to = *tree.channels[1][0];
    TestDevice& otherChannel = *tree.channels[1][1];
    ASSERT_EQ(from.put_Gain(-12.5), S_OK);
    ASSERT_EQ(from.Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);

    VARIANT_BOOL canPaste = VARIANT_FALSE;
    // The record was copied at unit 2, channel 3, and the target is unit 4, channel 3. The
    // differing unit does not prevent the paste.
    ASSERT_EQ(to.get_CanPaste(&canPaste), S_OK);
    EXPECT_EQ(canPaste, VARIANT_TRUE);
    ASSERT_EQ(to.Paste(VARIANT_FALSE), S_OK);
    EXPECT_EQ(to.GainHundredths(), -1250);
    {
        CQVXBaseObj::Guard guard(*tree.site);
        EXPECT_TRUE(to.IsDirty());
        // Relative to the channel level only the deeper levels are compared, so another
        // channel number takes the record too; a tag limits it to records copied under a
        // parent of that type.
        EXPECT_TRUE(otherChannel.CanPaste(1, ID_QVXNone));
        EXPECT_TRUE(otherChannel.CanPaste(1, ID_QVXUnitObj));
        EXPECT_FALSE(otherChannel.CanPaste(1, ID_QVXSite));
        // A unit has no record of its own there, but its channels can take one.
        EXPECT_TRUE(tree.units[1]->CanPaste(0, ID_QVXNone));
    }
}

TEST(BaseObj_Store, LoadWithoutARecordStillClearsDirtyAndMarksDocumentData) {
    Tree tree;
    TestDevice& channel = *tree.channels[0][0];
    // A fresh store with nothing saved in it, so the load finds no record for the channel.
    mem::CMemObjCollection store;
    store.SetModified(true);
    CQVXBaseObj::Guard guard(*tree.site);
    channel.SetDirty(true);
    channel.LoadFromStore(1, false, &store, false, false);
    EXPECT_FALSE(channel.IsDirty());
    EXPECT_TRUE(channel.HasDocumentData());
}

TEST(BaseObj_Connection, GoingOnlineAsksAndOfflineFallsToCacheOrDefault) {
    Tree tree;
    TestDevice& channel = *tree.channels[0][0];
    {
        CQVXBaseObj::Guard guard(*tree.site);
        // Connecting the site reaches the channels below it, and with default download not yet
        // switched off a channel asks for its values (PRP_ALL in Queried).
        tree.site->SetConnected(true);
        EXPECT_TRUE(channel.IsConnected());
        channel.SetQuality(QUALITY_CURRENT);
        // With default download off, a channel coming online sends its values instead of asking
        // for them. The unit is taken offline first so that its channel really goes from offline
        // to online again.
        tree.site->SetDefaultDownload(false);
        tree.units[1]->SetConnected(false);
        tree.channels[1][0]->SetConnected(true);  // pushes now
    }
    EXPECT_EQ(channel.Queried(), std::vector<ePropertyOrd>{PRP_ALL});
    EXPECT_EQ(tree.channels[1][0]->Sent(), std::vector<ePropertyOrd>{PRP_ALL});
    CQVXBaseObj::Guard guard(*tree.site);
    tree.site->SetConnected(false);
    // The channel was set to current above; losing the connection takes that away.
    EXPECT_EQ(channel.GetQuality(), QUALITY_DEFAULT);
}

TEST(BaseObj_SendRoad, PacketsGoUpToTheSiteRoot) {
    Tree tree;
    ASSERT_EQ(tree.channels[0][1]->put_Gain(3), S_OK);
    EXPECT_EQ(tree.site->PacketsTaken(), 1u);

    // Without a parent nobody takes the packet.
    Ptr alone = TestDevice::Create({});
    // The call still succeeds without a parent, and the object records the property as sent.
    ASSERT_EQ(alone->put_Gain(3), S_OK);
    EXPECT_EQ(alone->Sent(), std::vector<ePropertyOrd>{PRP_GAIN});
}

TEST(BaseObj_Validity, LiveObjectsOnly) {
    Ptr device = TestDevice::Create({});
    EXPECT_TRUE(CQVXBaseObj::IsValidObject(device.Get()));
    EXPECT_FALSE(CQVXBaseObj::IsValidObject(nullptr));
    // A plain pointer holds no reference, so Reset lets go of the only one. Afterwards the address
    // is only handed to the check; the test never reads through it.
    const CQVXBaseObj* gone = device.Get();
    device.Reset();
    EXPECT_FALSE(CQVXBaseObj::IsValidObject(gone));
}

}  // namespace
