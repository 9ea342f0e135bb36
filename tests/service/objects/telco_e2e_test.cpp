// The telephone channels and the phone book of a Sarn under a site connected through the
// connection engine to a simulated unit over loopback.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/idl/telco_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace {

using sitetest::kE2eWaitMs;
using ::test::kSarn;

// Each test starts with a connected Sarn whose three telephone objects have been fetched. The
// pointers exist before the unit's data has arrived, so tests wait for the quality to become
// current before relying on it.
class TelcoE2eTest : public sitetest::LoopbackSiteTest {
  protected:
    void SetUp() override {
        // A failed ASSERT inside a helper only leaves that helper, so the wrapper is what stops
        // SetUp here.
        ASSERT_NO_FATAL_FAILURE(StartSite({{kSarn}}));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        // Connecting is asynchronous: the unit can be looked up only after the sink has been told
        // that one was found.
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(ID_DovranceSarnUnit, kSarn.deviceId, unit.ReleaseAndGetAddressOf());
        auto* object = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(object, nullptr);
        object->get_QVXTelcoRX(m_rx.ReleaseAndGetAddressOf());
        object->get_QVXTelcoTX(m_tx.ReleaseAndGetAddressOf());
        object->get_QVXPhoneBook(m_book.ReleaseAndGetAddressOf());
        ASSERT_TRUE(m_rx && m_tx && m_book);
    }

    template <typename Object>
    static eQuality QualityOf(Object* object) {
        // Starting from unknown means a getter that writes nothing reads as not current, and the
        // waits go on.
        eQuality quality = QUALITY_UNKNOWN;
        object->get_Quality(&quality);
        return quality;
    }

    // A report of the receive channel (channel 1, group 17).
    static sim::Frame RxReport(std::uint16_t command, std::int16_t value) {
        sim::Frame frame;
        frame.command = command;
        // Channel sits in the top byte, group in the next and the value in the low half. The cast
        // to 16 bits stops a negative value from sign-extending over channel and group; value 1
        // gives 0x01110001.
        frame.SetWord(0, 1u << 24 | 17u << 16 | static_cast<std::uint16_t>(value));
        return frame;
    }

    com::ComPtr<IQVXTelcoRX> m_rx;
    com::ComPtr<IQVXTelcoTX> m_tx;
    com::ComPtr<IQVXPhoneBook> m_book;
};

TEST_F(TelcoE2eTest, ChannelsAndBookArrive_DialAndEntryReachTheUnit) {
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(m_rx.Get()) == QUALITY_CURRENT &&
               QualityOf(m_tx.Get()) == QUALITY_CURRENT &&
               QualityOf(m_book.Get()) == QUALITY_CURRENT;
    }));

    // Taken before the call, so the wait looks only at frames from this point on and an earlier
    // one cannot satisfy it.
    std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_rx->Dial(u"555"), S_OK);
    const std::optional<sim::Received> dial = m_sim->WaitForFrame(cmd::kDial, kE2eWaitMs, 0, from);
    ASSERT_TRUE(dial);
    // Text is packed first character highest: three bytes of 0x35 and a zero to fill the word.
    EXPECT_EQ(dial->frame.Word(1), 0x35353500u);

    from = m_sim->NextSequence();
    ASSERT_EQ(m_book->AddEntry(1, u"Board", u"1234"), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kPhoneBookAdd, kE2eWaitMs, 0, from));
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(TelcoE2eTest, LineReports_SetLastNumber) {
    ASSERT_TRUE(WaitFor([&] { return QualityOf(m_rx.Get()) == QUALITY_CURRENT; }));
    // The line report goes first, and the dialled digits then follow in word 1.
    ASSERT_EQ(m_sim->SendReport(kSarn, RxReport(cmd::kTe, 1)), 1);
    sim::Frame dial = RxReport(cmd::kDial, 0);
    dial.SetWord(1, 0x35353500u);  // "555"
    ASSERT_EQ(m_sim->SendReport(kSarn, dial), 1);
    ASSERT_TRUE(WaitFor([&] {
        BSTR number;
        m_rx->get_LastNumber(&number);
        return number == u"555";
    }));
}

}  // namespace
