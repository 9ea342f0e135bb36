/*
 * Checks the in-memory site tree: the values fresh objects hold, how a unit copies, how a unit is
 * found by code and id, what a reset leaves, and how raw bytes become a keyed object. The lookup
 * tests fill a CSiteSettings by hand and expect FindUnitSettings to return the address of the
 * stored unit. The record tests follow CopyRecordToSettings through its effects: bytes loaded, key
 * set, owning unit returned. Each test builds its own objects, so the tests can run in any order.
 */
#include "conversion/settings/site_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "conversion/settings/unit_members.h"

namespace {

using namespace Settings;

// The code a caller passes differs from the type part of the key: a Merq unit is looked up with 50
// but stored under MakeUnitKey(3, id).
constexpr std::int32_t kMerqCode = 50;

TEST(SiteSettings_Objects, NewSiteInfoAndMeterViewItem_ResetValues) {
    const CSiteInfo info;
    EXPECT_EQ(info.key, 0u);
    EXPECT_EQ(info.ProtocolVersion, "3.0.0.0");
    EXPECT_EQ(info.TCP_Port, 23);
    EXPECT_TRUE(info.Name.empty());
    EXPECT_TRUE(info.Author.empty());
    EXPECT_TRUE(info.Description.empty());
    EXPECT_TRUE(info.TCP_Address.empty());
    EXPECT_TRUE(info.FilePassword.Bytes.empty());

    const CMeterViewItem item;
    EXPECT_EQ(item.UnitType, 0);
    EXPECT_EQ(item.UnitDeviceID, 0);
    EXPECT_EQ(item.Group, 0);
    EXPECT_EQ(item.Channel, 0);
    EXPECT_EQ(item.Type, 0);
}

// GoogleTest runs each TYPED_TEST of this fixture once per class in UnitClasses, so a new model
// class gets these checks by joining that list.
template <typename Unit>
class SiteSettings_Unit : public testing::Test {};

using UnitClasses = testing::Types<CUnit_Merq,
                                   CUnit_Jyr,
                                   CUnit_Plux,
                                   CUnit_Qz,
                                   CUnit_Sarn,
                                   CUnit_Nirv,
                                   CUnit_Kasdre,
                                   CUnit_Dulve,
                                   CUnit_Lumbrek>;
TYPED_TEST_SUITE(SiteSettings_Unit, UnitClasses);

// The pointer serves for deduction alone: the compiler takes Model from the CUnitOf type behind
// the class under test, which yields the expected code without a second table of classes and
// codes.
template <eRecordUnitType Model>
constexpr std::int32_t CodeOf(const CUnitOf<Model>*) {
    return static_cast<std::int32_t>(Model);
}

TYPED_TEST(SiteSettings_Unit, Fresh_CodeHandedToItsMembersAndEveryMapEmpty) {
    const TypeParam unit;
    const std::int32_t code = CodeOf(&unit);
    // Zero is ruled out because members left zero-initialised would otherwise match the code and
    // pass the checks below.
    EXPECT_NE(code, 0);
    EXPECT_EQ(unit.UnitType, code);
    EXPECT_EQ(unit.GPIO.UnitType, code);
    EXPECT_EQ(unit.GPIO.Low.UnitType, code);
    EXPECT_EQ(unit.GPIO.High.UnitType, code);
    EXPECT_EQ(unit.Matrix.UnitType, code);
    EXPECT_EQ(unit.SignalGenerator.UnitType, code);
    EXPECT_EQ(unit.UnitValues.UnitType, code);
    EXPECT_EQ(unit.key, 0u);

    EXPECT_TRUE(unit.EbusAudioChannel.empty());
    EXPECT_TRUE(unit.EbusReferenceChannel.empty());
    EXPECT_TRUE(unit.LineInput.empty());
    EXPECT_TRUE(unit.Macro.empty());
    EXPECT_TRUE(unit.Preset.empty());
    EXPECT_TRUE(unit.TimedEvent.empty());
    EXPECT_TRUE(unit.VirtualReference.empty());
    EXPECT_TRUE(unit.Fader.empty());
    EXPECT_TRUE(unit.GatingGroup.empty());
    EXPECT_TRUE(unit.Microphone.empty());
    EXPECT_TRUE(unit.MultiChannel.empty());
    EXPECT_TRUE(unit.Output.empty());
    EXPECT_TRUE(unit.PAVirtualReference.empty());
    EXPECT_TRUE(unit.Phonebook.empty());
    EXPECT_TRUE(unit.PowerAmp.empty());
    EXPECT_TRUE(unit.ProcessingChannel.empty());
    EXPECT_TRUE(unit.VoipProxy.empty());
}

TYPED_TEST(SiteSettings_Unit, Copy_CopiesMapsAndListsWhole) {
    TypeParam unit;
    unit.key = 7;
    unit.Microphone[MakeObjectKey(0, unit.UnitType, 1, 16, 1, 0, 0)].Index = 1;
    unit.Phonebook.emplace_back().Index = 4;

    // The copy is taken before the source changes. If the two shared their containers, the new
    // Index 9 and the clear() would show up in the copy.
    TypeParam copy = unit;
    unit.Microphone.begin()->second.Index = 9;
    unit.Phonebook.clear();

    EXPECT_EQ(copy.key, 7u);
    EXPECT_EQ(copy.UnitType, unit.UnitType);
    ASSERT_EQ(copy.Microphone.size(), 1u);
    EXPECT_EQ(copy.Microphone.begin()->second.Index, 1);
    ASSERT_EQ(copy.Phonebook.size(), 1u);
    EXPECT_EQ(copy.Phonebook.front().Index, 4);
}

TYPED_TEST(SiteSettings_Unit, WrittenMembers_CommonElevenThenTheModelsOwn) {
    const TypeParam unit;
    const auto own = OwnUnitMembers(static_cast<eRecordUnitType>(unit.UnitType));
    EXPECT_FALSE(own.empty());
    const auto common = CommonUnitMembers();
    // ASSERT ends the test here on a wrong size, since front() and back() of an empty list are
    // undefined.
    ASSERT_EQ(common.size(), 11u);
    EXPECT_EQ(common.front(), eUnitMember::UnitValues);
    EXPECT_EQ(common.back(), eUnitMember::Macro);
    // The two lists must stay disjoint, or a member would turn up twice for a unit whose common
    // and own members are both walked.
    for (const eUnitMember member : own) {
        EXPECT_EQ(std::find(common.begin(), common.end(), member), common.end());
    }
}

TEST(SiteSettings_UnitMembers, ModelRows_AsTheModelsWriteThem) {
    using M = eUnitMember;
    // Copies the members into a vector so that whole sequences can be compared; a change of order
    // fails just as a missing member does.
    const auto own = [](eRecordUnitType model) {
        const auto members = OwnUnitMembers(model);
        return std::vector<M>(members.begin(), members.end());
    };
    EXPECT_EQ(own(eRecordUnitType::Merq), own(eRecordUnitType::Sarn));
    EXPECT_EQ(own(eRecordUnitType::Jyr), own(eRecordUnitType::Kasdre));
    EXPECT_EQ(own(eRecordUnitType::Qz),
              (std::vector<M>{M::GatingGroup, M::Microphone, M::ProcessingChannel, M::Fader}));
    EXPECT_EQ(own(eRecordUnitType::Nirv),
              (std::vector<M>{M::Phonebook,
                              M::Output,
                              M::VoipRx,
                              M::VoipTx,
                              M::VoipCommon,
                              M::VoipDialPlan,
                              M::VoipProxy}));
    EXPECT_TRUE(own(eRecordUnitType::None).empty());
}

TEST(SiteSettings_Find, KnownUnit_FoundInItsModelsMap) {
    CSiteSettings root;
    root.Units_Merq.emplace(MakeUnitKey(3, 2), CUnit_Merq());
    root.Units_Kasdre.emplace(MakeUnitKey(16, 2), CUnit_Kasdre());

    // Addresses are compared, so a copy of the unit would not pass: the caller gets the object
    // inside the map and can change it in place.
    EXPECT_EQ(FindUnitSettings(kMerqCode, 2, root), &root.Units_Merq.at(MakeUnitKey(3, 2)));
    EXPECT_EQ(FindUnitSettings(55, 2, root), &root.Units_Kasdre.at(MakeUnitKey(16, 2)));
}

TEST(SiteSettings_Find, UnknownCodeAbsentUnitOrBadId_NothingFoundNothingInserted) {
    CSiteSettings root;
    root.Units_Merq.emplace(MakeUnitKey(3, 2), CUnit_Merq());

    struct Case {
        std::int32_t code;
        std::int32_t unitId;
    };

    // Merq unit 2 is the one unit present. Code 56 matches no model, unit 3 is absent, 51 has no
    // units here, 256 and -1 do not fit the key's one-byte id, and 3 is the key's type part, not a
    // code.
    for (const Case c : {Case{56, 2},
                         Case{kMerqCode, 3},
                         Case{51, 2},
                         Case{kMerqCode, 256},
                         Case{kMerqCode, -1},
                         Case{3, 2}}) {
        EXPECT_EQ(FindUnitSettings(c.code, c.unitId, root), nullptr) << c.code << " " << c.unitId;
    }
    // Looking up with operator[] would leave an empty unit behind, so the maps are checked after
    // all the misses.
    EXPECT_EQ(root.Units_Merq.size(), 1u);
    EXPECT_TRUE(root.Units_Jyr.empty());
}

TEST(SiteSettings_Reset, FilledRoot_EmptySiteWithResetValues) {
    CSiteSettings root;
    root.SiteInfo.Name = u"Lobby";
    root.SiteInfo.TCP_Port = 2323;
    root.SiteInfo.FilePassword.Bytes = {1, 2};
    root.WebDesigner.PageModifier["Dialer.htm"]["a"] = "b";
    root.MeterView[1].Channel = 3;
    root.Units_Merq.emplace(MakeUnitKey(3, 0), CUnit_Merq());
    root.Units_Nirv.emplace(MakeUnitKey(14, 1), CUnit_Nirv());

    // A reset restores defaults and does not merely zero the fields: the port goes from 2323 back
    // to 23.
    root.Reset();

    EXPECT_EQ(root.SiteInfo.ProtocolVersion, "3.0.0.0");
    EXPECT_TRUE(root.SiteInfo.Name.empty());
    EXPECT_EQ(root.SiteInfo.TCP_Port, 23);
    EXPECT_TRUE(root.SiteInfo.FilePassword.Bytes.empty());
    EXPECT_TRUE(root.WebDesigner.PageModifier.empty());
    EXPECT_TRUE(root.MeterView.empty());
    EXPECT_TRUE(root.Units_Merq.empty());
    EXPECT_TRUE(root.Units_Nirv.empty());
}

#pragma pack(push, 1)

// Packed to 7 bytes: Size at offset 0, Level at 4, Tail at 5. With normal alignment Tail would
// move to offset 6.
struct sTestRecord {
    std::uint32_t Size;
    std::uint8_t Level;
    std::uint16_t Tail;
};

#pragma pack(pop)

class CTestObject : public CSerialize<sTestRecord> {
  public:
    bool IsValid() const override { return true; }
};

std::vector<std::uint8_t> Bytes(const sTestRecord& record) {
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

TEST(SiteSettings_CopyRecord, WholeRecord_LoadedKeyedAndItsUnitFound) {
    CSiteSettings root;
    root.Units_Merq.emplace(MakeUnitKey(3, 1), CUnit_Merq());
    CTestObject object;

    const auto bytes = Bytes({7, 9, 0x1234});
    CUnit* unit = CopyRecordToSettings(object, bytes, kMerqCode, 1, 16, 2, 0, 0, root);

    EXPECT_EQ(unit, &root.Units_Merq.begin()->second);
    // The key is 0x030110020000, one byte per part: type 3, unit 1, group 16, channel 2, then two
    // zeros.
    EXPECT_EQ(object.key, 3303098417152u);
    // EXPECT_EQ takes its arguments by reference, which must not bind to a misaligned packed
    // field. The unary plus passes a promoted copy instead.
    EXPECT_EQ(+object.Record.Size, 7u);
    EXPECT_EQ(+object.Record.Level, 9);
    EXPECT_EQ(+object.Record.Tail, 0x1234);
}

TEST(SiteSettings_CopyRecord, ShorterOrLongerSource_OnlyTheRecordsBytesTaken) {
    CSiteSettings root;
    CTestObject object;
    object.Record = {1, 2, 0xBEEF};

    const auto whole = Bytes({40, 41, 0x4243});
    // Five bytes cover Size and Level and stop just before Tail, which therefore keeps 0xBEEF. The
    // root holds no unit, so the result is null, yet the key is still set.
    const std::vector<std::uint8_t> shorter(whole.begin(), whole.begin() + 5);
    EXPECT_EQ(CopyRecordToSettings(object, shorter, kMerqCode, 1, 16, 2, 4, 3, root), nullptr);
    EXPECT_EQ(+object.Record.Size, 40u);
    EXPECT_EQ(+object.Record.Level, 41);
    EXPECT_EQ(+object.Record.Tail, 0xBEEF);
    EXPECT_EQ(object.key, MakeObjectKey(0, 3, 1, 16, 2, 4, 3));

    std::vector<std::uint8_t> longer = whole;
    // The 57 extra bytes must be ignored; copying by source length would write past the 7-byte
    // record.
    longer.resize(64, 0xFF);
    CopyRecordToSettings(object, longer, kMerqCode, 1, 16, 2, 0, 0, root);
    EXPECT_EQ(+object.Record.Tail, 0x4243);
}

TEST(SiteSettings_CopyRecord, KeyOutOfRange_ThrowsAfterLoading) {
    CSiteSettings root;
    CTestObject object;
    const auto bytes = Bytes({7, 9, 1});
    // Group 59 is refused while the key is built, after the bytes were copied. A caller that
    // catches the exception holds an object with new contents and its old key, here 0.
    EXPECT_THROW(CopyRecordToSettings(object, bytes, kMerqCode, 1, 59, 2, 0, 0, root),
                 std::out_of_range);
    EXPECT_EQ(+object.Record.Level, 9);
    EXPECT_EQ(object.key, 0u);
}

}  // namespace
