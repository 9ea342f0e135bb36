/*
 * Describes, one constant row per captured group, how an older record is laid out and which
 * current record takes its place. A caller finds the row by group number and then asks it for the
 * shape that fits the unit type.
 */
#include "conversion/mirrowen/captured_kinds.h"

#include <algorithm>

#include "service/idl/object_types.h"
#include "service/records/expansion_record.h"
#include "service/records/gating_group_record.h"
#include "service/records/input_record.h"
#include "service/records/mic_record.h"
#include "service/records/output_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/telco_rx_record.h"
#include "service/records/telco_tx_record.h"

namespace mirrowen {
namespace {

constexpr std::array<std::int32_t, 3> kMerqJyrPlux{ID_QVXTykUnit, ID_QVXQarUnit, ID_QVXPluxUnit};
constexpr std::array<std::int32_t, 3> kPlux{ID_QVXPluxUnit};
constexpr std::array<std::int32_t, 3> kNone{};

// In the row for group 1, the types of kMerqJyrPlux have an older record of 40 bytes with five
// 16-bit fields; on other types it has 31 bytes and three.
const CapturedKind kCapturedKinds[] = {
    {1,
     UnitChildKind::Input,
     kMerqJyrPlux,
     {40, {22, 27, 29, 33, 35}, 5},
     {31, {22, 27, 29}, 3},
     196,
     &input_record::kLayout,
     false},
    {2,
     UnitChildKind::Output,
     kNone,
     {},
     {31, {22, 27, 29}, 3},
     190,
     &output_record::kLayout,
     false},
    {3,
     UnitChildKind::Mic,
     kMerqJyrPlux,
     {73, {22, 33, 35, 37, 39, 41, 43, 45, 51, 53, 57, 59}, 12},
     {55, {22, 33, 35, 37, 39, 41, 43, 45, 51, 53}, 10},
     225,
     &mic_record::kLayout,
     true},
    {4,
     UnitChildKind::GatingGroup,
     kNone,
     {},
     {24, {}, 0},
     42,
     &gating_group_record::kLayout,
     false},
    {5,
     UnitChildKind::ProcBlock,
     kNone,
     {},
     {44, {22, 27, 34, 36, 38, 40, 42}, 7},
     58,
     &proc_block_record::kLayout,
     true},
    {8,
     UnitChildKind::ExpansionRef,
     kNone,
     {},
     {44, {}, 0},
     40,
     &expansion_record::kRefLayout,
     false},
    {16,
     UnitChildKind::TelcoTx,
     kPlux,
     {22, {22, 27, 29}, 3},
     {31, {22, 27, 29}, 3},
     46,
     &telco_tx_record::kLayout,
     false},
    {17,
     UnitChildKind::TelcoRx,
     kPlux,
     {88, {26, 80, 82, 84, 86}, 5},
     {96, {22, 28, 82, 84, 86, 88, 92, 94}, 8},
     167,
     &telco_rx_record::kLayout,
     false},
};

}  // namespace

const OlderRecordShape& CapturedKind::ShapeFor(std::int32_t unitType) const {
    // Short type lists are filled up with zeros, so a unit type of 0 would match the filler and,
    // in the row for group 2, pick the empty shape of size 0.
    const bool special =
        unitType != 0 &&
        std::find(specialTypes.begin(), specialTypes.end(), unitType) != specialTypes.end();
    // The local flag hides the member of the same name, hence this->.
    return special ? this->special : other;
}

const CapturedKind* FindCapturedKind(std::uint8_t group) {
    for (const CapturedKind& kind : kCapturedKinds) {
        if (kind.group == group) {
            return &kind;
        }
    }
    // Groups 6, 7 and 12, for example, have no row and end here.
    return nullptr;
}

}  // namespace mirrowen
