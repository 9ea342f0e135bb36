// Records that a unit answers without data, against the simulated units over loopback: the
// objects ask again on the site's tick, a bounded number of times.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/objects/input.h"
#include "service/objects/mic.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/timed_events.h"
#include "service/objects/unit_obj.h"
#include "service/objects/web_designer.h"
#include "service/records/site_values_record.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace {

using ::test::kJyr;

// A record of the unit by its address on the unit, and the error event that gives it up.
struct RecordAddress {
    const char* name;
    std::uint8_t group;
    std::uint8_t channel;
    std::u16string error;
};

class RecordRetryE2eTest : public sitetest::LoopbackSiteTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartSite({{kJyr}})); }

    // The line input, microphone 1 and the timed events of the Jyr, which its records feed.
    // Each is named as the unit's text commands address it: the timed events as channel 0.
    std::vector<RecordAddress> Records() const {
        std::u16string line;
        for (const char c : std::to_string(m_firstLine)) {
            line += static_cast<char16_t>(c);
        }
        return {{"line input",
                 sim::kGroupLineInput,
                 m_firstLine,
                 u"[ Unit: 0 Channel: " + line + u" Group: L ] No record data received "},
                {"microphone",
                 sim::kGroupMic,
                 1,
                 u"[ Unit: 0 Channel: 1 Group: M ] No record data received "},
                {"timed events",
                 sim::kGroupTimedEvents,
                 0,
                 u"[ Unit: 0 Group: Q ] No record data received "}};
    }

    // Connects with the first reads of each record answered without data `emptyReads` times.
    void Connect(int emptyReads) {
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(
            m_site->get_AddUnit(ID_QVXQarUnit, kJyr.deviceId, dispatch.ReleaseAndGetAddressOf()),
            S_OK);
        auto* unit =
            static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
        ASSERT_NE(unit, nullptr);
        m_firstLine = static_cast<std::uint8_t>(unit->GetModelCounts().firstLine);
        ASSERT_EQ(unit->get_QVXInput(m_firstLine, m_line.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(unit->get_QVXMIC(1, m_mic.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(unit->get_QVXTimedEvents(m_events.ReleaseAndGetAddressOf()), S_OK);
        for (const RecordAddress& record : Records()) {
            ASSERT_TRUE(m_sim->SetEmptyReads(kJyr, record.group, record.channel, emptyReads));
        }
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
    }

    std::vector<eQuality> Qualities() {
        return {QualityOf(m_line.Get()), QualityOf(m_mic.Get()), QualityOf(m_events.Get())};
    }

    // Ticks the site `ticks` more times, as a second and more of its worker.
    void Tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            m_site->Tick();
            m_clock.SleepFor(20);
        }
    }

    // The reads of a record the simulator was asked for.
    std::size_t Reads(std::uint8_t group, std::uint8_t channel) const {
        const std::vector<sim::Received> log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& r) {
            return r.kind == sim::Received::Kind::Frame && r.frame.command == cmd::kPutGet &&
                   r.frame.IsQuery() && r.frame.Group() == group && r.frame.Channel() == channel;
        }));
    }

    std::size_t MissingRecordErrors() {
        const auto errors = m_sink->Get().asyncErrors;
        return static_cast<std::size_t>(std::count_if(errors.begin(), errors.end(), [](auto& e) {
            return e.second.find(u"No record data received") != std::u16string::npos;
        }));
    }

    // The error events with this text.
    std::size_t Errors(std::u16string_view text) {
        const auto errors = m_sink->Get().asyncErrors;
        return static_cast<std::size_t>(std::count_if(
            errors.begin(), errors.end(), [text](auto& e) { return e.second == text; }));
    }

    template <typename Object>
    static eQuality QualityOf(Object* object) {
        eQuality quality = QUALITY_UNKNOWN;
        object->get_Quality(&quality);
        return quality;
    }

    std::uint8_t m_firstLine = 0;
    com::ComPtr<IQVXInput> m_line;
    com::ComPtr<IQVXMIC> m_mic;
    com::ComPtr<IQVXTimedEvents> m_events;
};

TEST_F(RecordRetryE2eTest, EmptyReplies_AskedAgainUntilTheUnitHoldsTheRecord) {
    ASSERT_NO_FATAL_FAILURE(Connect(2));
    const std::vector<eQuality> current(3, QUALITY_CURRENT);
    ASSERT_TRUE(WaitFor([&] { return Qualities() == current; }));
    for (const RecordAddress& record : Records()) {
        EXPECT_EQ(Reads(record.group, record.channel), 3u) << record.name;
    }
    Tick(10);
    for (const RecordAddress& record : Records()) {
        EXPECT_EQ(Reads(record.group, record.channel), 3u) << record.name << ": asked once taken";
    }
    EXPECT_EQ(MissingRecordErrors(), 0u);
}

TEST_F(RecordRetryE2eTest, EmptyReplies_GivenUpAfterTheBound) {
    ASSERT_NO_FATAL_FAILURE(Connect(1000));
    const std::vector<eQuality> failed(3, QUALITY_CURRENT_ERROR);
    ASSERT_TRUE(WaitFor([&] { return Qualities() == failed && MissingRecordErrors() == 3; }));
    Tick(10);
    const std::size_t reads = 1 + CQVXBaseObj::kMaxRecordRetries;
    for (const RecordAddress& record : Records()) {
        EXPECT_EQ(Reads(record.group, record.channel), reads) << record.name;
        EXPECT_EQ(Errors(record.error), 1u) << record.name;
    }
    EXPECT_EQ(Qualities(), failed);
    EXPECT_EQ(MissingRecordErrors(), 3u);
}

// The site's own records, read from the unit the site is connected to: a unit without a web
// image, or without site values, answers their read without data for ever. Each is asked a
// bounded number of times on the site's tick, then given up with quality 5 and one error event
// that names it by its channel and group (not by its index under the site, which is no unit).
TEST_F(RecordRetryE2eTest, SiteRecordsAnsweredWithoutData_AskedABoundedNumberOfTimes) {
    struct SiteRecord {
        const char* name;
        std::uint8_t group;
        std::uint8_t channel;
        HRESULT (CCOMQVXSite::*get)(IDispatch**);
        std::u16string_view error;
    };

    const SiteRecord records[] = {
        {"web designer",
         sim::kGroupWeb,
         0,
         &CCOMQVXSite::get_QVXWebDesigner,
         u"[ Group: W ] No record data received "},
        {"site values",
         sim::kGroupUnit,
         2,
         &CCOMQVXSite::get_QVXSiteValues,
         u"[ Channel: 2 Group: U ] No record data received "},
    };
    ASSERT_TRUE(m_sim->SetRecord(kJyr, sim::kGroupWeb, 0, {}));
    ASSERT_TRUE(m_sim->SetEmptyReads(kJyr, sim::kGroupUnit, 2, 1000));
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    std::vector<com::ComPtr<IQVXBaseObj>> objects;
    for (const SiteRecord& record : records) {
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(((*m_site).*record.get)(dispatch.ReleaseAndGetAddressOf()), S_OK);
        objects.push_back(com::QueryAs<IQVXBaseObj>(dispatch.Get()));
        ASSERT_TRUE(objects.back()) << record.name;
    }
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(objects.begin(), objects.end(), [](const auto& object) {
            return QualityOf(object.Get()) == QUALITY_CURRENT_ERROR;
        });
    }));
    Tick(20);
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const SiteRecord& record = records[i];
        EXPECT_EQ(Reads(record.group, record.channel),
                  std::size_t{1 + CQVXBaseObj::kMaxRecordRetries})
            << record.name;
        EXPECT_EQ(QualityOf(objects[i].Get()), QUALITY_CURRENT_ERROR) << record.name;
        EXPECT_EQ(Errors(record.error), 1u) << record.name;
    }
    EXPECT_EQ(MissingRecordErrors(), std::size(records));
    EXPECT_EQ(QualityOf(m_site.Get()), QUALITY_CURRENT_ERROR) << "the site follows them";
}

// A unit that answers the read of the site values with a record it cannot have sent whole (the
// record as a unit sends it, made invalid or cut short), once or every time.
struct DamagedSiteValuesRun {
    std::string name;
    std::vector<std::uint8_t> bytes;
    int damagedReads;
    std::size_t reads;
    eQuality quality;
};

std::vector<DamagedSiteValuesRun> DamagedSiteValuesRuns() {
    sSiteValues values{};
    InitSiteValuesRecord(values);
    values.timeZone = 90000;  // beyond a day
    SwapSiteValuesRecord(values);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&values);
    const std::vector<std::uint8_t> invalid(bytes, bytes + sizeof values);
    const std::vector<std::uint8_t> cut(invalid.begin(), invalid.begin() + 500);
    const std::size_t allReads = 1 + CQVXBaseObj::kMaxRecordRetries;
    return {{"InvalidOnce", invalid, 1, 2, QUALITY_CURRENT},
            {"ShortOnce", cut, 1, 2, QUALITY_CURRENT},
            {"InvalidForGood", invalid, 1000, allReads, QUALITY_CURRENT_ERROR},
            {"ShortForGood", cut, 1000, allReads, QUALITY_CURRENT_ERROR}};
}

class DamagedSiteValuesE2eTest : public RecordRetryE2eTest,
                                 public ::testing::WithParamInterface<DamagedSiteValuesRun> {};

// Each damaged answer reaches the site values once (not once as the unit's block and again as
// the read), is refused and asked again as an empty answer is. A run of them gives one error
// event, which names the site values as the site's, by channel and group, not by the unit that
// answered or the address the read went to; a unit that goes on answering so is given up after
// the bound without a second event.
TEST_P(DamagedSiteValuesE2eTest, Answered_OneErrorEventAndAskedAgain) {
    const DamagedSiteValuesRun& run = GetParam();
    ASSERT_TRUE(m_sim->SetDamagedReads(kJyr, sim::kGroupUnit, 2, run.damagedReads, run.bytes));
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_site->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf()), S_OK);
    const com::ComPtr<IQVXBaseObj> values = com::QueryAs<IQVXBaseObj>(dispatch.Get());
    ASSERT_TRUE(values);
    ASSERT_TRUE(WaitFor([&] {
        return QualityOf(values.Get()) == run.quality && Reads(sim::kGroupUnit, 2) == run.reads;
    }));
    Tick(20);
    EXPECT_EQ(Reads(sim::kGroupUnit, 2), run.reads);
    EXPECT_EQ(QualityOf(values.Get()), run.quality);
    EXPECT_EQ(Errors(u"[ Channel: 2 Group: U ] Invalid Site Wide object "), 1u);
    const auto errors = m_sink->Get().asyncErrors;
    EXPECT_EQ(
        std::count_if(errors.begin(),
                      errors.end(),
                      [](auto& e) { return e.second.find(u"Site Wide") != std::u16string::npos; }),
        1);
    EXPECT_EQ(MissingRecordErrors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs,
                         DamagedSiteValuesE2eTest,
                         ::testing::ValuesIn(DamagedSiteValuesRuns()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
