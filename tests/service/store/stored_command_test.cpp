/*
 * Checks how BuildStoredCommand turns a port, pin, state and device type into a stored command,
 * and how the checksum guards the result. Built fills a command in host order, and the tests read
 * its fields directly or, for the golden bytes, through WireForm, which swaps a copy into wire
 * order. IsValidCmd is always asked about the command as it stands in memory, so byte order
 * matters to its answer.
 */
#include "service/store/stored_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "service/store/byte_order.h"

namespace {

// The command is taken by value, so the swap touches only this copy and the caller's command stays
// in host order for later checks.
std::vector<std::uint8_t> WireForm(sStoredCommand command) {
    SwapStoredCommand(command);
    const auto bytes = record::AsBytes(std::as_const(command));
    return {bytes.begin(), bytes.end()};
}

sStoredCommand Built(int port, int pin, int state, int deviceType) {
    sStoredCommand command;
    // The buffer is filled with 0x5A first, so a byte that BuildStoredCommand fails to set shows
    // up as 0x5A instead of passing by chance as zero.
    std::memset(&command, 0x5A, sizeof command);
    BuildStoredCommand(command, port, pin, state, deviceType);
    return command;
}

TEST(StoredCommand_Build, MutePinActiveOnDeviceType1_GoldenBytes) {
    const sStoredCommand command = Built(1, 4, 1, 1);
    // The checksum bytes 3E 2C equal the sum of the other seven big-endian 16-bit words with the
    // carries dropped: 0x4000 + 0x0000 + 0xFEFE + 0x0029 + 0x0001 + 0xFF03 + 0x0001 = 0x23E2C,
    // which leaves 0x3E2C.
    EXPECT_EQ(WireForm(command),
              (std::vector<std::uint8_t>{0x40,
                                         0x00,
                                         0x00,
                                         0x00,
                                         0xFE,
                                         0xFE,
                                         0x00,
                                         0x29,
                                         0x00,
                                         0x01,
                                         0x3E,
                                         0x2C,
                                         0xFF,
                                         0x03,
                                         0x00,
                                         0x01}));
    EXPECT_TRUE(IsValidCmd(command));
    EXPECT_EQ(+command.checksum, 0x3E2C);  // held in host order
}

TEST(StoredCommand_Build, EmptyCommands_CommandZeroWithValidChecksum) {
    struct Case {
        const char* name;
        int port;
        int pin;
        int state;
        int deviceType;
    };

    // The state 2 row uses pin 3 on type 1, which gives command 41 when the state is 1, so a zero
    // here shows that 2 is not taken for active.
    const Case cases[] = {
        {"pin 3 inactive, type 1", 1, 3, 0, 1},
        {"pin 3 inactive, type 2", 1, 3, 0, 2},
        {"pin 3 inactive, type 3", 1, 3, 0, 3},
        {"pin 3 inactive, type 10", 1, 3, 0, 10},
        {"pin 3 inactive, type 13", 1, 3, 0, 13},
        {"pin 3 inactive, type 14", 1, 3, 0, 14},
        {"pin 3 inactive, type 16", 1, 3, 0, 16},
        {"port 0", 0, 4, 1, 1},
        {"port 2", 2, 4, 1, 1},
        {"unknown device type", 1, 4, 1, 7},
        {"pin without a default", 1, 14, 1, 1},
        {"pin 25", 1, 25, 1, 1},
        {"state 2 is inactive", 1, 3, 2, 1},
        {"gain step inactive", 1, 13, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sStoredCommand command = Built(c.port, c.pin, c.state, c.deviceType);
        // Command 0 is what marks an empty command. The rest is not blank: the type, both device
        // fields and the word count are filled in and the checksum still holds.
        EXPECT_EQ(+command.command, 0);
        EXPECT_EQ(+command.argument, 0u);
        EXPECT_EQ(+command.type, '@');
        EXPECT_EQ(+command.port, 0);
        EXPECT_EQ(+command.flags, 0);
        EXPECT_EQ(+command.deviceType, 254);
        EXPECT_EQ(+command.deviceId, 254);
        EXPECT_EQ(+command.wordCount, 1);
        EXPECT_TRUE(IsValidCmd(command));
    }
}

TEST(StoredCommand_Build, DefaultPinCommandsByDeviceType) {
    struct Case {
        int deviceType;
        int pin;
        int state;
        std::uint16_t command;
        std::uint32_t argument;
    };

    // In the command 18 rows the low half of the argument is a signed 16-bit step: 0x0064 is +100
    // and 0xFF9C is -100. In the command 19 rows the argument is 1 << (pin - 17), so pin 21 gives
    // 0x10 and pin 24 gives 0x80.
    const Case cases[] = {
        {1, 3, 1, 41, 0xFF030002},   // MUTE all microphones, toggle
        {16, 4, 0, 41, 0xFF030000},  // ... on/off, off when inactive
        {1, 5, 1, 41, 0x09020002},    {1, 12, 1, 41, 0x0C020001},  {1, 13, 1, 18, 0x01020064},
        {1, 15, 1, 18, 0x0102FF9C},  // GAIN step -100
        {1, 17, 0, 19, 0x00000001},   {1, 24, 1, 19, 0x00000080},  {16, 21, 1, 19, 0x00000010},
        {3, 5, 1, 113, 0x01110002},   {3, 8, 0, 102, 0x01110000},  {3, 11, 1, 41, 0x05010002},
        {3, 15, 1, 18, 0x0802FF9C},   {3, 20, 0, 19, 0x00000008},  {3, 24, 1, 108, 0x01110001},
        {10, 5, 1, 41, 0x01030002},   {10, 6, 1, 41, 0x01030001},  {10, 15, 1, 41, 0x06030002},
        {10, 16, 0, 41, 0x06030000},  {10, 24, 1, 19, 0x00000080}, {13, 11, 1, 41, 0x0C020002},
        {13, 14, 1, 113, 0x01110001}, {13, 23, 0, 19, 0x00000040}, {2, 1, 1, 113, 0x01110001},
        {14, 2, 0, 113, 0x01110000},  {2, 3, 1, 113, 0x01110000},  {2, 4, 1, 113, 0x01110000},
        {2, 4, 0, 113, 0x01110001},  // inverted
        {14, 9, 1, 41, 0x01100002},   {2, 12, 0, 41, 0x01110000},  {2, 24, 1, 108, 0x01110001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.deviceType << " pin " << c.pin << " state " << c.state);
        // The port stays 1 because ports 0 and 2 give an empty command, as the test before this
        // one shows.
        const sStoredCommand command = Built(1, c.pin, c.state, c.deviceType);
        EXPECT_EQ(+command.command, c.command);
        EXPECT_EQ(+command.argument, c.argument);
        EXPECT_TRUE(IsValidCmd(command));
    }
    // Pins a device type leaves empty.
    EXPECT_EQ(+Built(1, 21, 1, 3).command, 0);
    // Pin 15 does have a command on types 1, 3 and 10 above, so this shows that defaults are kept
    // per device type.
    EXPECT_EQ(+Built(1, 15, 1, 13).command, 0);
    EXPECT_EQ(+Built(1, 5, 1, 2).command, 0);
}

TEST(StoredCommand_Checksum, ChangedFieldOrWrongOrder_NotValid) {
    sStoredCommand command = Built(1, 13, 1, 1);
    ASSERT_TRUE(IsValidCmd(command));
    command.argument ^= 1;
    EXPECT_FALSE(IsValidCmd(command));
    // A second XOR with 1 restores the argument, so the next failure comes from deviceId alone.
    command.argument ^= 1;
    command.deviceId = 3;
    EXPECT_FALSE(IsValidCmd(command));
    // Once a field has changed, the checksum has to be computed again before the command counts as
    // valid.
    command.checksum = ComputeStoredCommandChecksum(command);
    EXPECT_TRUE(IsValidCmd(command));
    // The checksum word itself takes no part.
    sStoredCommand other = command;
    // If the sum included its own field, storing the result would change the next result.
    other.checksum = 0;
    EXPECT_EQ(ComputeStoredCommandChecksum(other), command.checksum);
    // A command still in wire order does not check.
    SwapStoredCommand(command);
    EXPECT_FALSE(IsValidCmd(command));
    // Swapping twice restores host order, so the same function serves both directions.
    SwapStoredCommand(command);
    EXPECT_TRUE(IsValidCmd(command));
}

}  // namespace
