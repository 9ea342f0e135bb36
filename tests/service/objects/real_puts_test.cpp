// Real-valued puts given a value that is no number at all (NaN, an infinity): refused with the
// range text of the property, nothing stored, sent, marked dirty or reported.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "service/idl/channel_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/objects/channel_core.h"
#include "service/objects/filter.h"
#include "service/objects/matrix.h"
#include "tests/service/objects/channel_site.h"

namespace {

using sitetest::ChannelSiteTest;

// The objects of one Jyr that the rows put to.
struct Objects {
    // ComPtr members hold a reference to each object, so the set stays usable for as long as the
    // struct lives, after Make has returned.
    com::ComPtr<IQVXOutput> output;
    com::ComPtr<IQVXFader> fader;
    com::ComPtr<IQVXSignalGenerator> generator;
    com::ComPtr<IQVXMIC> mic;
    com::ComPtr<IQVXInput> line;
    com::ComPtr<IQVXFilter> filter;
    com::ComPtr<IQVXMatrix> matrix;
};

// Builds the objects through the unit's own getters, then wipes the traces of doing so, so that a
// test can take anything sent, dirty or reported afterwards as the effect of its own puts.
class RealPutsTest : public ChannelSiteTest {
  protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
    // void, and this one returns the objects.
    Objects Make() {
        CCOMQVXUnitObj* unit = AddUnit(ID_QVXQarUnit, 0);
        Objects o;
        EXPECT_EQ(unit->get_QVXOutput(1, o.output.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(unit->get_QVXFader(1, o.fader.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(unit->get_QVXSignalGenerator(o.generator.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(unit->get_QVXMIC(1, o.mic.ReleaseAndGetAddressOf()), S_OK);
        // Line inputs are addressed by channel number, and the first one depends on the model, so
        // it is read from the unit's counts instead of being fixed.
        const auto line = static_cast<short>(unit->GetModelCounts().firstLine);
        EXPECT_EQ(unit->get_QVXInput(line, o.line.ReleaseAndGetAddressOf()), S_OK);
        // The filter is reached through the microphone, so the microphone must have been fetched
        // before this.
        EXPECT_EQ(o.mic->get_GetFilter(1, o.filter.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(unit->get_QVXMatrix(o.matrix.ReleaseAndGetAddressOf()), S_OK);
        // These three resets come last, after every getter has run; the checks for an empty state
        // in the test rely on that.
        TakeSent();
        ClearDirty();
        m_changes->Reset();
        return o;
    }
};

// NaN is the hard case: every ordered comparison with it is false, so a check such as v < -65 || v
// > 20 would let it through, while the infinities fail one side of it.
TEST_F(RealPutsTest, NotANumberOrInfinite_RefusedWithTheRangeTextAndNothingChanges) {
    struct Row {
        const char* name;
        std::function<HRESULT(Objects&, double)> put;
        std::u16string error;
        // The stored value the put would have changed.
        std::function<double(Objects&)> stored;
    };

    const Row rows[] = {
        {"output gain",
         [](Objects& o, double v) { return o.output->put_Gain(v); },
         u"Value must be between -65 and 20.",
         [](Objects& o) {
             // The starting value only keeps v initialized; the getter is expected to overwrite
             // it.
             double v = 1;
             o.output->get_Gain(&v);
             return v;
         }},
        {"output SetMinMax",
         [](Objects& o, double v) { return o.output->SetMinMax(v, 0); },
         std::u16string(channel::text::kMinValRange),
         [](Objects& o) {
             // The bad value goes in as the minimum beside a valid maximum of 0, so the text must
             // be the one for the minimum, and the minimum is what is read back.
             double v = 1;
             o.output->get_Min(&v);
             return v;
         }},
        {"fader gain",
         [](Objects& o, double v) { return o.fader->put_Gain(v); },
         u"Value must be between -65 and 20.",
         [](Objects& o) {
             double v = 1;
             o.fader->get_Gain(&v);
             return v;
         }},
        {"generator amplitude",
         [](Objects& o, double v) { return o.generator->put_Amplitude(v); },
         u"Value must be between -60 and 20.",
         [](Objects& o) {
             double v = 1;
             o.generator->get_Amplitude(&v);
             return v;
         }},
        {"microphone AmbientLevel",
         [](Objects& o, double v) { return o.mic->put_AmbientLevel(v); },
         u"Value must be between -80 and 0.",
         [](Objects& o) {
             double v = 1;
             o.mic->get_AmbientLevel(&v);
             return v;
         }},
        {"line input AGCGain",
         [](Objects& o, double v) { return o.line->put_AGCGain(v); },
         u"Value must be between 0 and 18.",
         [](Objects& o) {
             double v = 1;
             o.line->get_AGCGain(&v);
             return v;
         }},
        {"line input SetMinMax",
         [](Objects& o, double v) { return o.line->SetMinMax(-10, v); },
         std::u16string(channel::text::kMaxValRange),
         [](Objects& o) {
             // The mirror of the output row: -10 is a valid minimum and the bad value is the
             // maximum, so the maximum's text is expected.
             double v = 1;
             o.line->get_Max(&v);
             return v;
         }},
        {"filter SetAll frequency",
         [](Objects& o, double v) { return o.filter->SetAll(FT_PARAMETRICEQ, v, 0, 1); },
         std::u16string(filter_text::kBadFrequency),
         [](Objects& o) {
             double v = 1;
             o.filter->get_Frequency(&v);
             return v;
         }},
        {"crosspoint level",
         [](Objects& o, double v) { return o.matrix->put_Level(1, grp_M, 2, grp_O, v); },
         std::u16string(matrix_text::kLevel),
         [](Objects& o) {
             // Reads with the same four arguments as the put, so both address the same crosspoint.
             double v = 1;
             o.matrix->get_Level(1, grp_M, 2, grp_O, &v);
             return v;
         }},
        {"crosspoint context level",
         [](Objects& o, double v) { return o.matrix->put_ContextLevel(v); },
         std::u16string(matrix_text::kLevel),
         [](Objects& o) {
             double v = 1;
             o.matrix->get_ContextLevel(&v);
             return v;
         }},
    };
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    Objects o = Make();
    for (const Row& row : rows) {
        // Read once per row, before any bad put, so all three values are compared with the same
        // starting point.
        const double before = row.stored(o);
        for (const double value : values) {
            // Several rows share a text, and the three values of a row expect the same one, so a
            // text left from an earlier refusal could pass for a new one.
            com::ClearErrorInfo();
            EXPECT_EQ(row.put(o, value), kErrRange) << row.name << " " << value;
            EXPECT_EQ(ErrorText(), row.error) << row.name << " " << value;
            // This also catches a stored NaN, since NaN compares unequal even to itself.
            EXPECT_EQ(row.stored(o), before) << row.name << " " << value;
            EXPECT_TRUE(TakeSent().empty()) << row.name << " " << value;
            // The dirty mark and the recorded changes are not reset between puts, so one put that
            // leaves a trace fails the later ones too; the first failure reported names the
            // culprit.
            EXPECT_FALSE(SiteDirty()) << row.name << " " << value;
            EXPECT_TRUE(m_changes->Changes().empty()) << row.name << " " << value;
        }
    }
}

}  // namespace
