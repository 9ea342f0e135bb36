/*
 * Exercises a meter view, a child of the site that remembers up to 64 meters by unit, group,
 * channel and type, and hands out the matching meter object on request. Meters are put in by
 * interface pointer or by address, and both ways are checked for error code and error text.
 * Handing out meters needs the site as parent, whereas saving, loading and importing work on the
 * entries alone. Removals raise one event each, which the sink on the view collects.
 */
#include "service/objects/meter_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/error_info.h"
#include "platform/sync/clock.h"
#include "service/objects/output.h"
#include "service/store/byte_order.h"
#include "service/store/mem_obj.h"
#include "tests/service/objects/object_tree.h"
#include "tests/support/test_device.h"

namespace {

using objtest::FakeSite;
using objtest::FakeUnit;
using testdev::Advise;
using testdev::EventSink;

constexpr std::uint8_t kViewUnitId = 1;

class MeterViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_site = FakeSite::Create(m_clock);
        m_unit = FakeUnit::Create(*m_site, ID_QVXTykUnit, kViewUnitId);
        // Outputs are numbered from 1 to 5, so the refusal test can use 9 as a channel that does
        // not exist.
        for (std::uint32_t number = 1; number <= 5; ++number) {
            com::ComPtr<CCOMQVXOutput> output = CCOMQVXOutput::CreateObject();
            m_unit->Adopt(*output, number);
            m_outputs.push_back(output);
        }
        m_view = CCOMQVXMeterView::CreateObject();
        {
            // The view is added and its address refreshed under the site's guard, as one step.
            CQVXBaseObj::Guard guard(*m_site);
            m_site->AddChild(m_view.Get(), 0, 0);
            m_view->RefreshAddress();
        }
        m_sink = com::Make<EventSink>();
        // Connected after the view has joined the site, so nothing raised while joining is counted
        // by the tests.
        Advise(m_view->GetDispatch().Get(), m_sink.Get());
    }

    // The outputs go before their unit, and the view last, all under one guard on the site. Tests
    // that take a guard of their own let it go before this runs.
    void TearDown() override {
        CQVXBaseObj::Guard guard(*m_site);
        for (const auto& output : m_outputs) {
            output->Detach();
        }
        m_unit->Detach();
        m_view->Detach();
    }

    // Takes the output's number, which starts at 1, while the vector starts at 0.
    com::ComPtr<IQVXMeter> Meter(std::size_t output, eMeterType type) {
        com::ComPtr<IQVXMeter> meter;
        m_outputs[output - 1]->get_GetMeter(type, meter.ReleaseAndGetAddressOf());
        return meter;
    }

    // Expects the call itself to succeed, so it is meant for indexes from 1 to 64 only.
    bool InUse(int index) {
        VARIANT_BOOL used = VARIANT_FALSE;
        EXPECT_EQ(m_view->get_HasQVXMeterIndex(index, &used), S_OK);
        return used == VARIANT_TRUE;
    }

    // An empty place is no error: the call returns S_OK and the pointer stays null.
    com::ComPtr<IQVXMeter> AtIndex(int index) {
        com::ComPtr<IQVXMeter> meter;
        EXPECT_EQ(m_view->get_QVXMeterIndex(index, meter.ReleaseAndGetAddressOf()), S_OK);
        return meter;
    }

    // Gives an empty text when no error info is waiting, so a call that failed without setting one
    // shows up in the comparison.
    std::u16string ErrorText() {
        const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
        return info ? info->description : u"";
    }

    platform::sync::FakeClock m_clock;
    com::ComPtr<FakeSite> m_site;
    com::ComPtr<FakeUnit> m_unit;
    std::vector<com::ComPtr<CCOMQVXOutput>> m_outputs;
    com::ComPtr<CCOMQVXMeterView> m_view;
    com::ComPtr<EventSink> m_sink;
};

TEST_F(MeterViewTest, Identity_StartsCurrentAndEmpty) {
    eQuality quality = QUALITY_UNKNOWN;
    // This view never gets a parent, yet it already reads as current.
    CCOMQVXMeterView::CreateObject()->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT);
    BSTR typeName;
    m_view->get_TypeName(&typeName);
    EXPECT_EQ(typeName, u"QVXMeterView");
    EXPECT_EQ(m_view->GetOldFormatKind(), 12);
    EXPECT_FALSE(InUse(1));
    EXPECT_FALSE(InUse(64));
}

TEST_F(MeterViewTest, Index_PutAndGetThroughTheSite) {
    com::ComPtr<IQVXMeter> postGain = Meter(3, MT_POSTGAIN);
    ASSERT_EQ(m_view->put_QVXMeterIndex(1, postGain.Get()), S_OK);
    EXPECT_TRUE(InUse(1));
    EXPECT_TRUE(com::IsSameObject(AtIndex(1).Get(), postGain.Get()));
    EXPECT_FALSE(AtIndex(2));
    VARIANT_BOOL dirty = VARIANT_FALSE;
    // Putting a meter into the view is a change to be saved, so it marks the view dirty.
    m_view->get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);

    com::ComPtr<IQVXMeter> found;
    // grp_ALL finds the meter although it was put in as one of an output. Unit, channel and meter
    // type must still match.
    ASSERT_EQ(
        m_view->get_GetQVXMeter(
            ID_QVXTykUnit, kViewUnitId, grp_ALL, 3, MT_POSTGAIN, found.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_TRUE(com::IsSameObject(found.Get(), postGain.Get()));
    // The input meter of output 3 exists but is not in the view. That counts as a successful call
    // with a null result, and the meter found before is released first.
    ASSERT_EQ(m_view->get_GetQVXMeter(
                  ID_QVXTykUnit, kViewUnitId, grp_O, 3, MT_INPUT, found.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_FALSE(found);
    VARIANT_BOOL has = VARIANT_FALSE;
    m_view->get_HasQVXMeter(ID_QVXTykUnit, kViewUnitId, grp_O, 3, MT_POSTGAIN, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
}

TEST_F(MeterViewTest, Index_Refusals) {
    struct Case {
        const char* name;
        std::function<HRESULT(CCOMQVXMeterView&)> call;
        HRESULT hr;
        std::u16string text;
    };

    com::ComPtr<IQVXMeter> meter = Meter(1, MT_INPUT);
    // The output's own interface, cast to a meter. It passes the null test, so the view has to
    // recognise that it is no meter, and answers with a different text.
    const auto* notAMeter = reinterpret_cast<IQVXMeter*>(m_outputs[0]->GetDispatch().Get());
    // Each case has a single thing wrong, so the code and text belong to that one check. The
    // unknown unit has the right id but another type, which shows that the type counts too.
    const Case cases[] = {
        {"index 0",
         [&](auto& v) { return v.put_QVXMeterIndex(0, meter.Get()); },
         kErrRange,
         u"Invalid Index."},
        {"index 65",
         [&](auto& v) { return v.put_QVXMeterIndex(65, meter.Get()); },
         kErrRange,
         u"Invalid Index."},
        {"no meter",
         [&](auto& v) { return v.put_QVXMeterIndex(1, nullptr); },
         kErrNotFound,
         u"No Meter Supplied."},
        {"not a meter",
         [&](auto& v) { return v.put_QVXMeterIndex(1, const_cast<IQVXMeter*>(notAMeter)); },
         kErrNotFound,
         u"No Valid Meter Supplied."},
        {"set unknown meter",
         [](auto& v) { return v.SetQVXMeter(1, ID_QVXTykUnit, kViewUnitId, grp_O, 9, MT_INPUT); },
         kErrNotFound,
         u"Specified meter is not found in collection."},
        {"set unknown unit",
         [](auto& v) { return v.SetQVXMeter(1, ID_QVXQarUnit, kViewUnitId, grp_O, 1, MT_INPUT); },
         kErrNotFound,
         u"Specified meter is not found in collection."},
        {"set index 65",
         [](auto& v) { return v.SetQVXMeter(65, ID_QVXTykUnit, kViewUnitId, grp_O, 1, MT_INPUT); },
         kErrRange,
         u"Invalid Index."},
    };
    for (const Case& c : cases) {
        // Old error info is cleared before each call, so the text compared below cannot come from
        // an earlier case.
        com::ClearErrorInfo();
        EXPECT_EQ(c.call(*m_view), c.hr) << c.name;
        EXPECT_EQ(ErrorText(), c.text) << c.name;
        // Place 1 must stay empty after every refusal, also when the index given was another one.
        EXPECT_FALSE(InUse(1)) << c.name;
    }
}

// Tries both ways of lacking a site: no parent at all, and a parent that is a unit. The two cases
// have different texts, and under a unit the texts of getting and setting differ by a space, so
// each is compared exactly.
TEST_F(MeterViewTest, Parent_MustBeTheSite) {
    com::ComPtr<CCOMQVXMeterView> orphan = CCOMQVXMeterView::CreateObject();
    com::ComPtr<IQVXMeter> meter;
    com::ClearErrorInfo();
    EXPECT_EQ(orphan->get_QVXMeterIndex(1, meter.ReleaseAndGetAddressOf()), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"No Unit parent to get meters from.");
    EXPECT_EQ(orphan->SetQVXMeter(1, ID_QVXTykUnit, kViewUnitId, grp_O, 1, MT_INPUT), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"No Unit parent to get meters from.");

    com::ComPtr<CCOMQVXMeterView> misplaced = CCOMQVXMeterView::CreateObject();
    {
        CQVXBaseObj::Guard guard(*m_unit);
        m_unit->AddChild(misplaced.Get(), 1, 99);
    }
    EXPECT_EQ(misplaced->get_QVXMeterIndex(1, meter.ReleaseAndGetAddressOf()), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Parent is not a QVX Site.");
    EXPECT_EQ(misplaced->SetQVXMeter(1, ID_QVXTykUnit, kViewUnitId, grp_O, 1, MT_INPUT),
              kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Parent is not a QVXSite.");
    // TearDown knows nothing of this view, so it is detached here, under the guard of the unit
    // that holds it.
    CQVXBaseObj::Guard guard(*m_unit);
    misplaced->Detach();
}

TEST_F(MeterViewTest, RemoveMeter_CompactsAndRemoveUnitLeavesHoles) {
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(m_view->SetQVXMeter(
                      i, ID_QVXTykUnit, kViewUnitId, grp_O, static_cast<short>(i), MT_INPUT),
                  S_OK);
    }
    {
        CQVXBaseObj::Guard guard(*m_site);
        // Taking out the third meter moves the fourth to place 3 and the fifth to place 4, leaving
        // place 5 empty.
        m_view->RemoveMeter(Meter(3, MT_INPUT).Get());
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(InUse(i)) << i;
    }
    EXPECT_FALSE(InUse(5));
    EXPECT_TRUE(com::IsSameObject(AtIndex(3).Get(), Meter(4, MT_INPUT).Get()));
    // A single event covers the removal and all the moves it caused. The five calls that filled
    // the view added none.
    EXPECT_EQ(m_sink->Get().data, std::vector<ePropertyOrd>{PRP_ALL});

    {
        CQVXBaseObj::Guard guard(*m_site);
        m_view->RemoveUnitMeters(ID_QVXQarUnit, kViewUnitId);  // none of it
        m_view->RemoveUnitMeters(ID_QVXTykUnit, kViewUnitId);
    }
    EXPECT_FALSE(InUse(1));
    // One event from the earlier removal and one for the unit that had meters here. The call for
    // the other unit type matched nothing and so raised nothing.
    EXPECT_EQ(m_sink->Get().data.size(), 2u);
}

TEST_F(MeterViewTest, Document_RoundTripAndCountAbove64Refused) {
    m_view->SetQVXMeter(2, ID_QVXTykUnit, kViewUnitId, grp_O, 4, MT_POSTGAIN);
    mem::CMemObj saved;
    {
        CQVXBaseObj::Guard guard(*m_view);
        saved = m_view->SaveToMemObj(nullptr, SerialTarget::DOC);
    }
    // The full table is saved with only one place in use: 4 + 64 * 20 = 1284 bytes.
    EXPECT_EQ(saved.GetLength(), 4u + 64 * 20);

    // The loaded view has no site, so the checks read its entries directly; asking it for a meter
    // would fail for lack of a parent.
    com::ComPtr<CCOMQVXMeterView> loaded = CCOMQVXMeterView::CreateObject();
    std::vector<std::uint8_t> bytes = saved.GetBytes();
    EXPECT_GT(
        loaded->Serialize(SerialDirection::Load, SerialTarget::DOC, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(loaded->GetEntries().IsInUse(2));
    EXPECT_EQ(loaded->GetEntries().Get(2)->channel, 4);

    byte_order::StoreLe32(bytes.data(), 65);
    // The buffer grows to hold 65 entries, so it is the count and not missing bytes that gets the
    // load refused. The entry at 2 from the load before must remain.
    bytes.resize(4 + 65 * 20);
    EXPECT_LT(
        loaded->Serialize(SerialDirection::Load, SerialTarget::DOC, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(loaded->GetEntries().IsInUse(2));
}

TEST_F(MeterViewTest, Importer_OlderUnitTypesRenumbered) {
    // One entry of the older form: count at 0, unit type at 4, group at 12. The rest stays zero.
    std::vector<std::uint8_t> older(4 + 20);
    byte_order::StoreLe32(older.data(), 1);
    byte_order::StoreLe32(older.data() + 4, 22);  // the older Jyr
    byte_order::StoreLe32(older.data() + 12, grp_O);
    // The first argument is the kind that GetOldFormatKind reports for a meter view.
    mem::CMemObj record(12, 0, 0, 0, 0);
    record.SetData(older);
    CQVXBaseObj::Guard guard(*m_view);
    std::unique_ptr<CQfsBase> importer = m_view->CreateImporter(record);
    ASSERT_TRUE(importer);
    // Importing takes two steps: the importer is made from the record, then its entries go into
    // the view with 22 turned into 51.
    m_view->ImportFromOld(*importer);
    EXPECT_EQ(m_view->GetEntries().Get(1)->unitType, 51u);

    byte_order::StoreLe32(older.data(), 65);
    record.SetData(older);
    // With a count of 65 no importer is made at all, so the refusal comes before the view's
    // entries could be touched.
    EXPECT_FALSE(m_view->CreateImporter(record));
}

// Losing the connection drops the quality to default, and regaining it restores current with no
// reload in between.
TEST_F(MeterViewTest, Connected_QualityFollows) {
    CQVXBaseObj::Guard guard(*m_view);
    m_view->SetConnected(false);
    EXPECT_EQ(m_view->GetQuality(), QUALITY_DEFAULT);
    m_view->SetConnected(true);
    EXPECT_EQ(m_view->GetQuality(), QUALITY_CURRENT);
}

}  // namespace
