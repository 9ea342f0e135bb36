// A connected site that loads an older record which converts to an invalid one.

#include <gtest/gtest.h>

#include <vector>

#include "service/model/qfs_base.h"
#include "tests/service/objects/control_site.h"

namespace sitetest {
namespace {

constexpr std::uint32_t kMicKind = 23;

// Units of type 51.
class ConnectedImportTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr}; }
};

TEST_F(ConnectedImportTest, InvalidMicrophoneRecordIsReportedAndNotSent) {
    m_engine->connected = true;
    mem::CMemObjCollection store;
    std::vector<std::uint8_t> older(73, 0);
    // The rest of the record stays zero, which also ends the name.
    std::copy_n("Lectern", 7, older.begin());
    // A gain of 327.67 dB.
    older[22] = 0xFF;
    // The low byte comes first: 0x7FFF is 32767, in hundredths of a decibel.
    older[23] = 0x7F;
    mem::CMemObj record(kMicKind, static_cast<std::uint32_t>(kJyr.deviceId), 1, 0, 0);
    record.SetData(older);
    store.Add(record);
    store.SetModified(true);
    // Leaves only the sends of the load for the check at the end.
    m_engine->TakeSent();
    {
        // The inner scope lets go of the tree before the sink is read, as events are delivered
        // once the lock is left.
        CQVXBaseObj::Guard guard(*m_site);
        m_site->LoadFromStore(-1, true, &store, true, false);
    }
    std::vector<int> numbers;
    for (const auto& [number, text] : m_sink->Get().conversion) {
        numbers.push_back(number);
        EXPECT_NE(text.find(u"Converted record is invalid for "), std::u16string::npos)
            << std::string(text.begin(), text.end());
    }
    // Comparing the whole list also fails on a second report.
    EXPECT_EQ(numbers, std::vector<int>{qfs::kConversionInvalid});
    for (const CapturingEngine::Sent& sent : m_engine->TakeSent()) {
        // Other sends are allowed; only the record's own channel must stay silent.
        EXPECT_FALSE(sent.group == grp_M && sent.channel == 1) << sent.command;
    }
}

}  // namespace
}  // namespace sitetest
