// The presets of a real unit object under a site connected through the connection engine to a
// simulated unit over loopback: a preset the unit holds pulled at connect in chunks, a recall
// sent to the unit, and a committed preset downloaded in chunks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/object_kinds.h"
#include "service/objects/preset.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "service/records/preset_record.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace {

using ::test::kJyr;
constexpr short kPreset = 5;
constexpr std::size_t kStoredContent = 8164;  // with the record, one byte past a chunk
using sitetest::kE2eWaitMs;

// A content of `bytes` bytes: a MACRO 9 frame, then frames of command 0.
std::vector<std::uint8_t> ContentOf(std::size_t bytes) {
    std::unique_ptr<CQVXBinPacket> macro = CreateSetPacket(cmd::kMacro, 9);
    macro->SetDeviceType(kDeviceThis);
    macro->SetDeviceId(kDeviceThis);
    std::vector<std::uint8_t> content = macro->Serialize();
    content.resize(bytes, 0);
    return content;
}

// The block of a preset as the unit keeps it: the record in network order, then the content.
std::vector<std::uint8_t> BlockOf(const std::vector<std::uint8_t>& content) {
    sPreset record{};
    InitPresetRecord(record);
    record.words = static_cast<std::uint16_t>(content.size() / 4);
    record.name[0] = u'S';
    SwapPresetRecord(record);
    std::vector<std::uint8_t> block(sizeof record);
    std::memcpy(block.data(), &record, sizeof record);
    block.insert(block.end(), content.begin(), content.end());
    return block;
}

class PresetE2eTest : public sitetest::LoopbackSiteTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSite({{kJyr}}));
        // Preset 5 is set at the unit: word 0, bit 4 of its mask, and its block is there.
        std::vector<std::uint32_t> mask(9, 0);
        mask[0] = 1u << (kPreset - 1);
        ASSERT_TRUE(m_sim->SetWords(kJyr, sim::StoreKey{cmd::kMmask}, mask));
        ASSERT_TRUE(m_sim->SetRecord(kJyr, grp_S, kPreset, BlockOf(ContentOf(kStoredContent))));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(ID_QVXQarUnit, kJyr.deviceId, unit.ReleaseAndGetAddressOf());
        m_unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(m_unit, nullptr);
        m_unit->get_QVXPreset(kPreset, m_preset.ReleaseAndGetAddressOf());
        ASSERT_TRUE(m_preset);
    }

    std::vector<std::uint8_t> Content() {
        auto& object = *static_cast<CCOMQVXPreset*>(m_preset.Get());
        CQVXBaseObj::Guard guard(object);
        object.IsDefined();
        return object.GetContent();
    }

    bool PresetCurrent() {
        eQuality quality = QUALITY_UNKNOWN;
        m_preset->get_Quality(&quality);
        return quality == QUALITY_CURRENT;
    }

    com::ComPtr<IQVXPreset> m_preset;
    CCOMQVXUnitObj* m_unit = nullptr;
};

TEST_F(PresetE2eTest, SetAtTheUnit_PulledWholeAtConnect) {
    const std::vector<std::uint8_t> expected = ContentOf(kStoredContent);
    ASSERT_TRUE(WaitFor([&] { return PresetCurrent() && Content() == expected; }));
    short flag = 0;
    m_preset->get_MacroSelect(9, &flag);
    EXPECT_EQ(flag, 1);
    BSTR name;
    m_preset->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"S");
    VARIANT_BOOL has = VARIANT_FALSE;
    m_unit->get_HasPreset(kPreset, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(PresetE2eTest, Execute_SendsPresetToTheUnit) {
    ASSERT_TRUE(WaitFor([&] { return PresetCurrent(); }));
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_preset->Execute(), S_OK);
    const std::optional<sim::Received> recall =
        m_sim->WaitForFrame(cmd::kPreset, kE2eWaitMs, 0, from);
    ASSERT_TRUE(recall);
    EXPECT_EQ(recall->frame.Word(0), 0x050D0002u);
    short last = 0;
    m_unit->get_LastPreset(&last);
    EXPECT_EQ(last, kPreset);
}

TEST_F(PresetE2eTest, CommitWhileConnected_DownloadsInChunksStoredByteForByte) {
    ASSERT_TRUE(WaitFor([&] { return PresetCurrent(); }));
    ASSERT_EQ(m_preset->BeginTrans(), S_OK);
    // Enough rows for a content of two chunks that still fits a preset.
    const short rows = 10;
    sCrossPoint all{};
    std::fill(std::begin(all.Cross1), std::end(all.Cross1), VARIANT_TRUE);
    for (short row = 0; row < rows; ++row) {
        ASSERT_EQ(m_preset->put_PresetInclude(row, VARIANT_TRUE), S_OK);
        ASSERT_EQ(m_preset->put_CrossPointRow(row, &all), S_OK);
    }
    ASSERT_EQ(m_preset->put_Name(u"Downloaded"), S_OK);
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_preset->Commit(), S_OK);
    const std::vector<std::uint8_t> content = Content();
    ASSERT_GT(content.size() + sizeof(sPreset), kPutGetChunkSize);
    ASSERT_LE(content.size(), preset_record::kMaxContent);

    // The block is the record and the content; its last chunk is carried in whole words.
    const std::size_t block = sizeof(sPreset) + content.size();
    std::optional<std::vector<std::uint8_t>> stored;
    ASSERT_TRUE(WaitFor([&] {
        stored = m_sim->Record(kJyr, grp_S, kPreset);
        return stored && stored->size() == (block + 3) / 4 * 4 &&
               std::equal(content.begin(), content.end(), stored->begin() + sizeof(sPreset));
    }));
    sPreset record{};
    std::memcpy(&record, stored->data(), sizeof record);
    SwapPresetRecord(record);
    EXPECT_EQ(record.words, (content.size() + 3) / 4);
    EXPECT_EQ(record.name[0], u'D');
    std::size_t chunks = 0;
    for (const sim::Received& entry : m_sim->ReceivedLog()) {
        if (entry.sequence >= from && entry.kind == sim::Received::Kind::Frame &&
            entry.frame.command == cmd::kPutGet && !entry.frame.IsQuery() &&
            entry.frame.Group() == grp_S && entry.frame.Channel() == kPreset) {
            ++chunks;
        }
    }
    EXPECT_EQ(chunks, (stored->size() + kPutGetChunkSize - 1) / kPutGetChunkSize);
    for (const auto& [number, text] : m_sink->Get().asyncErrors) {
        ADD_FAILURE() << number << " " << std::string(text.begin(), text.end());
    }
}

}  // namespace
