// The device log's event selection: which boxes a unit type shows and how a box changes the
// unit's mask.

#include "console/shell/device_log_presenter.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(DeviceLogPresenterTest, TelephoneBoxesOnlyForUnitsWithALine) {
    for (int type = 50; type <= 55; ++type) {
        int visible = 0;
        for (const LogMaskBox& box : kLogMaskBoxes) {
            visible += LogBoxVisible(box.bit, type);
        }
        const bool withoutLine = type == 51 || type == 53 || type == 55;
        EXPECT_EQ(visible, withoutLine ? 10 : 13) << type;
    }
}

TEST(DeviceLogPresenterTest, ABoxChangesOnlyItsOwnBit) {
    struct Case {
        std::uint16_t mask;
        int bit;
        bool on;
        std::uint16_t expected;
    };

    const Case cases[] = {
        {0x0D00, 13, true, 0x2D00},   // bits without a box stay
        {0xFFFF, 15, false, 0x7FFF},  // the sign bit of the 16-bit value
        {0x0001, 0, true, 0x0001},    // already set
        {0x2D01, 0, false, 0x2D00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithLogBit(c.mask, c.bit, c.on), c.expected) << c.mask << " " << c.bit;
    }
}

}  // namespace
}  // namespace shell
