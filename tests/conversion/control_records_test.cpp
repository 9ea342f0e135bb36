/*
 * Checks the control side of the settings: stored commands and their checksum, default commands on
 * GPIO pins, the matrix grid and its correction, and the small records for gating groups,
 * generators, events, macros, presets and phonebook entries, with some text and stream helpers at
 * the end. Commands are the common thread: Cmd and Arg build an expected command with its
 * checksum, SameCommand compares it by bytes, and both GPIO pins and timed events are tested with
 * it. The tables name a model, a change to its default object and the expected verdict.
 */
#include "conversion/settings/control_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "conversion/settings/gpio.h"
#include "conversion/settings/matrix.h"
#include "conversion/settings/object_key.h"
#include "conversion/settings/preset.h"
#include "conversion/settings/record_label.h"
#include "conversion/settings/telephone.h"
#include "conversion/settings/unit.h"
#include "conversion/settings/version_text.h"
#include "platform/text/hex.h"
#include "platform/version/file_version.h"
#include "service/records/text_field.h"
#include "service/store/byte_order.h"
#include "service/store/simple_stream.h"
#include "tests/conversion/record_cases.h"

namespace {

using namespace Settings;
using recordtest::Case;
using recordtest::kAllModels;
using recordtest::Make;
using recordtest::T;

// Compares the checksum along with the rest, so an expected command has to be built complete, as
// Cmd does.
bool SameCommand(const fw::_sBinCmd1& a, const fw::_sBinCmd1& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// --- Stored command ---------------------------------------------------------------------------

TEST(StoredCommand_Checksum, BlankGoldenAndLittleEndianSum) {
    EXPECT_TRUE(IsValidCmd(BlankCommand()));
    EXPECT_EQ(BlankCommand().type, '@');
    EXPECT_EQ(BlankCommand().deviceType, 254);
    EXPECT_EQ(BlankCommand().deviceId, 254);
    EXPECT_EQ(+BlankCommand().wordCount, 1);

    // The bytes are in stored order, high byte first. The seven words apart from the checksum at
    // offset 10 add up to 0x23E2C, and the low 16 bits of that, 0x3E2C, are the checksum in the
    // array. The word at offset 6 is 0x0029, which is command 41.
    const std::uint8_t golden[16] = {0x40,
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
                                     0x01};
    fw::_sBinCmd1 command{};
    std::memcpy(&command, golden, sizeof(command));
    // Needed before the fields can be read: on a little-endian host the unswapped command word
    // would read 0x2900, or 10496, instead of 41.
    SwapStoredCommand(command);
    EXPECT_EQ(+command.command, 41);
    EXPECT_TRUE(IsValidCmd(command));

    // The same words summed little-endian.
    std::uint16_t sum = 0;
    // The word at offset 10 is the checksum itself and stays out of the sum. Read low byte first,
    // the other words give 0x2E3D after wrapping at 16 bits, not 0x3E2C, so a sum in the wrong
    // byte order is noticed.
    for (std::size_t offset = 0; offset < 16; offset += 2) {
        if (offset != 10) {
            sum = static_cast<std::uint16_t>(sum + golden[offset] + (golden[offset + 1] << 8));
        }
    }
    command.checksum = sum;
    EXPECT_FALSE(IsValidCmd(command));
}

// --- Default GPIO commands --------------------------------------------------------------------

constexpr std::uint16_t kMute = 41;
constexpr std::uint16_t kGain = 18;
constexpr std::uint16_t kGate = 19;
constexpr std::uint16_t kTe = 113;
constexpr std::uint16_t kRing = 108;
constexpr std::uint16_t kXte = 320;
constexpr std::uint16_t kXring = 314;

// Packs the channel into the top byte, the group into the next and the value into the low 16 bits.
// The value is cast to unsigned first so that a negative one does not spread its sign over the
// upper half: Arg(1, 2, -100) is 0x0102FF9C.
constexpr std::uint32_t Arg(std::uint8_t channel, std::uint8_t group, std::int16_t value) {
    return (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) |
           static_cast<std::uint16_t>(value);
}

// The checksum comes last because it covers the number and argument set before it. The other
// fields are taken from the blank command.
fw::_sBinCmd1 Cmd(std::uint16_t number, std::uint32_t argument) {
    fw::_sBinCmd1 command = BlankCommand();
    command.command = number;
    command.argument = argument;
    command.checksum = ComputeStoredCommandChecksum(command);
    return command;
}

// A pin without a command holds this valid command with its checksum, not zero bytes, so a zeroed
// pin would not match.
const fw::_sBinCmd1 kBlank = BlankCommand();

struct GpioRow {
    T model;
    int pin;
    fw::_sBinCmd1 low;
    fw::_sBinCmd1 high;
};

// A row with value 2 or with kGain has a blank High side, while the kGate rows repeat one command
// on both sides. Pairs of 0 and 1 run either way: Lumbrek pin 6 has 1 on Low, Plux pin 4 has 0.
TEST(GpioDefaults_Table, NineModelsAgainstTheModelTable) {
    const GpioRow rows[] = {
        {T::Jyr, 5, Cmd(kMute, Arg(9, 2, 2)), kBlank},
        {T::Jyr, 21, Cmd(kGate, 16), Cmd(kGate, 16)},
        {T::Kasdre, 21, Cmd(kGate, 16), Cmd(kGate, 16)},
        {T::Jyr, 15, Cmd(kGain, Arg(1, 2, -100)), kBlank},
        {T::Merq, 13, Cmd(kGain, Arg(8, 2, 100)), kBlank},
        {T::Merq, 24, Cmd(kRing, Arg(1, 17, 1)), Cmd(kRing, Arg(1, 17, 0))},
        {T::Qz, 15, Cmd(kMute, Arg(6, 3, 2)), kBlank},
        {T::Qz, 16, Cmd(kMute, Arg(6, 3, 1)), Cmd(kMute, Arg(6, 3, 0))},
        {T::Sarn, 13, Cmd(kTe, Arg(1, 17, 2)), kBlank},
        {T::Dulve, 2, Cmd(233, 0), Cmd(233, 0)},
        {T::Dulve, 16, Cmd(234, 0), Cmd(234, 0)},
        {T::Dulve, 14, Cmd(kTe, Arg(1, 17, 1)), Cmd(kTe, Arg(1, 17, 0))},
        {T::Dulve, 11, Cmd(kMute, Arg(4, 23, 2)), kBlank},
        {T::Lumbrek, 13, kBlank, kBlank},
        {T::Lumbrek, 6, Cmd(kMute, Arg(1, 23, 1)), Cmd(kMute, Arg(1, 23, 0))},
        {T::Lumbrek, 24, Cmd(kGate, 128), Cmd(kGate, 128)},
        {T::Plux, 4, Cmd(kTe, Arg(1, 17, 0)), Cmd(kTe, Arg(1, 17, 1))},
        {T::Nirv, 4, Cmd(kXte, Arg(1, 26, 0)), Cmd(kXte, Arg(1, 26, 1))},
        {T::Nirv, 1, Cmd(kXte, Arg(1, 26, 1)), kBlank},
        {T::Nirv, 10, Cmd(kMute, Arg(1, 25, 1)), Cmd(kMute, Arg(1, 25, 0))},
        {T::Nirv, 24, Cmd(kXring, Arg(1, 26, 1)), Cmd(kXring, Arg(1, 26, 0))},
    };
    for (const GpioRow& row : rows) {
        SCOPED_TRACE(testing::Message() << UnitTypeCode(row.model) << " pin " << row.pin);
        // A new object for each row keeps one model's commands from standing in for another's. The
        // model is set before the load, which takes no argument and so has to find it in the
        // object.
        CGPIO gpio;
        gpio.SetUnitType(UnitTypeCode(row.model));
        gpio.LoadDefaultCommands();
        EXPECT_TRUE(SameCommand(*gpio.Low.PinCommand(1, row.pin), row.low));
        EXPECT_TRUE(SameCommand(*gpio.High.PinCommand(1, row.pin), row.high));
    }
}

// Default commands reach no further than pin 24 of port 1, so pin 25 and the whole of port 2 stay
// blank. A blank command carries a correct checksum, so it does not make a set invalid.
TEST(GpioDefaults_Table, Pin25AndPort2BlankAndEverySetValid) {
    for (const T model : kAllModels) {
        SCOPED_TRACE(UnitTypeCode(model));
        CGPIO gpio;
        gpio.SetUnitType(UnitTypeCode(model));
        gpio.LoadDefaultCommands();
        for (const CGPIOCommands* set : {&gpio.Low, &gpio.High}) {
            EXPECT_TRUE(set->IsValid());
            EXPECT_TRUE(SameCommand(*set->PinCommand(1, 25), kBlank));
            for (int pin = 1; pin <= CGPIOCommands::kPins; ++pin) {
                EXPECT_TRUE(SameCommand(*set->PinCommand(2, pin), kBlank)) << pin;
            }
        }
    }
}

TEST(GpioDefaults_Table, UnknownModel_FiftyBlanksValid) {
    CGPIO gpio;
    gpio.SetUnitType(0);
    gpio.LoadDefaultCommands();
    for (const CGPIOCommands* set : {&gpio.Low, &gpio.High}) {
        EXPECT_TRUE(set->IsValid());
        for (const auto& port : set->Commands) {
            for (const auto& command : port) {
                EXPECT_TRUE(SameCommand(command, kBlank));
            }
        }
    }
}

// No load is called here: constructing the unit already sets the GPIO model and fills the
// commands.
TEST(GpioDefaults_Unit, NewUnitCarriesItsDefaultCommands) {
    const CUnit_Jyr unit;
    EXPECT_TRUE(SameCommand(*unit.GPIO.Low.PinCommand(1, 5), Cmd(kMute, Arg(9, 2, 2))));
    EXPECT_TRUE(SameCommand(*unit.GPIO.High.PinCommand(1, 6), Cmd(kMute, Arg(9, 2, 0))));
}

TEST(GpioCommands_SetPinCommand, OutsideTheGridRefusedAndGridUnchanged) {
    CGPIOCommands set;
    const auto before = set.Commands;
    const fw::_sBinCmd1 command = Cmd(kMute, Arg(1, 3, 1));
    // Ports and pins count from 1. Port 3 and pin 26 lie one past the end, and 0 lies before the
    // start. PinCommand answers null for port 3, so a caller with an unchecked position has to
    // test the pointer.
    EXPECT_FALSE(set.SetPinCommand(command, 3, 1));
    EXPECT_FALSE(set.SetPinCommand(command, 1, 26));
    EXPECT_FALSE(set.SetPinCommand(command, 0, 1));
    EXPECT_FALSE(set.SetPinCommand(command, 1, 0));
    EXPECT_EQ(std::memcmp(&before, &set.Commands, sizeof(before)), 0);
    EXPECT_EQ(set.PinCommand(3, 1), nullptr);

    EXPECT_TRUE(set.SetPinCommand(command, 2, 25));
    EXPECT_TRUE(SameCommand(*set.PinCommand(2, 25), command));
    // Flipping a bit of the argument leaves the old checksum in place. SetPinCommand still takes
    // the command, and IsValid is what finds the wrong checksum.
    fw::_sBinCmd1 broken = command;
    broken.argument ^= 1;
    EXPECT_TRUE(set.SetPinCommand(broken, 1, 1));
    EXPECT_FALSE(set.IsValid());
}

// --- Matrix -----------------------------------------------------------------------------------

TEST(Matrix_Defaults, SizesOfEveryModel) {
    struct Size {
        T model;
        std::uint32_t rows;
        std::uint32_t columns;
    };

    // T::None gets the size of a Sarn, so an unknown model still has a grid.
    const Size sizes[] = {
        {T::Jyr, 42, 46},
        {T::Kasdre, 42, 46},
        {T::Plux, 21, 21},
        {T::Nirv, 21, 21},
        {T::Merq, 35, 40},
        {T::Qz, 42, 30},
        {T::Sarn, 43, 48},
        {T::Dulve, 39, 47},
        {T::Lumbrek, 38, 46},
        {T::None, 43, 48},
    };
    for (const Size& size : sizes) {
        const CMatrix matrix = Make<CMatrix>(size.model);
        EXPECT_EQ(matrix.Rows, size.rows) << UnitTypeCode(size.model);
        EXPECT_EQ(matrix.Columns, size.columns) << UnitTypeCode(size.model);
        EXPECT_EQ(matrix.Grid.size(), std::size_t{size.rows} * size.columns);
    }
}

std::size_t CountStatus(const CMatrix& matrix, std::uint8_t status) {
    return static_cast<std::size_t>(
        std::count_if(matrix.Grid.begin(), matrix.Grid.end(), [status](const CMatrixElement& cell) {
            return cell.MatrixValues.status == status;
        }));
}

TEST(Matrix_Defaults, PatternsAndTheirRule) {
    const CMatrix qz = Make<CMatrix>(T::Qz);
    EXPECT_EQ(CountStatus(qz, matrix_status::kGated), 8u);
    EXPECT_EQ(CountStatus(qz, matrix_status::kOn), 4u);
    EXPECT_EQ(CountStatus(qz, matrix_status::kSelf), 30u);  // rows 13 to 42

    const CMatrix plux = Make<CMatrix>(T::Plux);
    const CMatrix nirv = Make<CMatrix>(T::Nirv);
    ASSERT_EQ(plux.Grid.size(), nirv.Grid.size());
    for (std::size_t i = 0; i < plux.Grid.size(); ++i) {
        EXPECT_EQ(plux.Grid[i].MatrixValues.status, nirv.Grid[i].MatrixValues.status) << i;
    }
    EXPECT_EQ(plux.At(3, 3).MatrixValues.status, matrix_status::kSelf);
    EXPECT_EQ(plux.At(1, 2).MatrixValues.status, matrix_status::kOn);

    // A self position need not have equal row and column: a Jyr has one at 13, 13 but a Merq has
    // one at 9, 10. Kasdre has the size of a Jyr and still differs inside, with 12, 12 off.
    const CMatrix jyr = Make<CMatrix>(T::Jyr);
    EXPECT_EQ(jyr.At(12, 12).MatrixValues.status, matrix_status::kOn);
    EXPECT_EQ(jyr.At(11, 11).MatrixValues.status, matrix_status::kOff);
    EXPECT_EQ(jyr.At(3, 3).MatrixValues.status, matrix_status::kNonGated);
    EXPECT_EQ(jyr.At(3, 13).MatrixValues.status, matrix_status::kGated);
    EXPECT_EQ(jyr.At(13, 13).MatrixValues.status, matrix_status::kSelf);
    EXPECT_EQ(jyr.At(13, 10).MatrixValues.status, matrix_status::kOn);
    EXPECT_EQ(Make<CMatrix>(T::Kasdre).At(12, 12).MatrixValues.status, matrix_status::kOff);
    EXPECT_EQ(Make<CMatrix>(T::Merq).At(9, 10).MatrixValues.status, matrix_status::kSelf);
    EXPECT_EQ(Make<CMatrix>(T::Merq).At(8, 8).MatrixValues.status, matrix_status::kOn);

    for (const T model : kAllModels) {
        EXPECT_TRUE(Make<CMatrix>(model).IsValid()) << UnitTypeCode(model);
    }
    // An unknown model gives a full grid with every crosspoint off, and that grid is not valid.
    // T::None therefore cannot be one of kAllModels, whose grids must pass in the loop above.
    const CMatrix other = Make<CMatrix>(T::None);
    EXPECT_EQ(CountStatus(other, matrix_status::kOff), other.Grid.size());
    EXPECT_FALSE(other.IsValid());
}

// Holds one change to a default grid and what follows from it: valid is the verdict before
// correcting, while clamped is what ValidateAndClamp returns and also the verdict afterwards.
struct MatrixCase {
    const char* name;
    T model;
    std::function<void(CMatrix&)> change;
    bool valid;
    bool clamped;
    // The crosspoint looked at after ValidateAndClamp and its status then.
    std::uint32_t row;
    std::uint32_t column;
    std::uint8_t statusAfter;
};

TEST(Matrix_Rule, ValidAndClamped) {
    using namespace matrix_status;
    // Correction follows the row: in a microphone row kOn becomes kGated, in a switch row
    // kNonGated becomes kOn, and a Jyr self position is set again. It does not repair a Merq self
    // position, a gain out of range or kNonGated at 20, 1 on a Lumbrek, so those grids stay
    // invalid.
    const MatrixCase cases[] = {
        {"Jyr self position on",
         T::Jyr,
         [](CMatrix& m) { m.At(13, 13).MatrixValues.status = kOn; },
         false,
         true,
         13,
         13,
         kSelf},
        {"Merq self position on",
         T::Merq,
         [](CMatrix& m) { m.At(9, 10).MatrixValues.status = kOn; },
         false,
         false,
         9,
         10,
         kOn},
        {"gain 1300",
         T::Jyr,
         [](CMatrix& m) { m.At(20, 1).MatrixValues.gain = 1300; },
         false,
         false,
         20,
         1,
         0},
        {"gain -6001 in a microphone row",
         T::Qz,
         [](CMatrix& m) { m.At(1, 1).MatrixValues.gain = -6001; },
         false,
         false,
         1,
         1,
         kGated},
        {"Kasdre status 5 in a microphone row",
         T::Kasdre,
         [](CMatrix& m) { m.At(2, 20).MatrixValues.status = kPreEcho; },
         false,
         true,
         2,
         20,
         kGated},
        {"Jyr status 5 in a microphone row",
         T::Jyr,
         [](CMatrix& m) { m.At(2, 20).MatrixValues.status = kPreEcho; },
         true,
         true,
         2,
         20,
         kPreEcho},
        {"status 1 in a microphone row",
         T::Sarn,
         [](CMatrix& m) { m.At(8, 1).MatrixValues.status = kOn; },
         false,
         true,
         8,
         1,
         kGated},
        {"status 3 in a switch row",
         T::Plux,
         [](CMatrix& m) { m.At(2, 5).MatrixValues.status = kNonGated; },
         false,
         true,
         2,
         5,
         kOn},
        {"status 3 off the self position",
         T::Lumbrek,
         [](CMatrix& m) { m.At(20, 1).MatrixValues.status = kNonGated; },
         false,
         false,
         20,
         1,
         kNonGated},
        {"self position with a gain",
         T::Kasdre,
         [](CMatrix& m) { m.At(20, 20).MatrixValues.gain = 100; },
         false,
         false,
         20,
         20,
         kSelf},
    };
    for (const MatrixCase& c : cases) {
        CMatrix matrix = Make<CMatrix>(c.model);
        c.change(matrix);
        // Kept because correction changes statuses and must leave the gain alone, even when the
        // gain is what makes the grid invalid.
        const std::int16_t gainBefore = matrix.At(c.row, c.column).MatrixValues.gain;
        EXPECT_EQ(matrix.IsValid(), c.valid) << c.name;
        // The result tells whether the grid is valid at the end, not whether something changed:
        // the Jyr row with kPreEcho is valid from the start and still expects true.
        EXPECT_EQ(matrix.ValidateAndClamp(), c.clamped) << c.name;
        EXPECT_EQ(matrix.At(c.row, c.column).MatrixValues.status, c.statusAfter) << c.name;
        EXPECT_EQ(+matrix.At(c.row, c.column).MatrixValues.gain, gainBefore) << c.name;
        EXPECT_EQ(matrix.IsValid(), c.clamped) << c.name;
    }
}

TEST(Matrix_Rule, GridNotSizedForTheModel_InvalidAndUnchanged) {
    CMatrix matrix = Make<CMatrix>(T::Jyr);
    matrix.At(13, 13).MatrixValues.status = matrix_status::kOn;
    // Changes the model without resizing the grid, which keeps the 42 by 46 cells of a Jyr while a
    // Merq needs 35 by 40.
    matrix.UnitType = UnitTypeCode(T::Merq);
    EXPECT_FALSE(matrix.IsValid());
    EXPECT_FALSE(matrix.ValidateAndClamp());
    EXPECT_EQ(matrix.At(13, 13).MatrixValues.status, matrix_status::kOn);
    // A Jyr starts with 30 self positions. Overwriting 13, 13 leaves 29, so this count shows that
    // the refused correction put nothing back.
    EXPECT_EQ(CountStatus(matrix, matrix_status::kSelf), 29u);

    CMatrix shrunk = Make<CMatrix>(T::Jyr);
    shrunk.Grid.pop_back();
    EXPECT_FALSE(shrunk.IsValid());
    EXPECT_FALSE(shrunk.ValidateAndClamp());
    EXPECT_THROW(shrunk.At(43, 1), std::out_of_range);
}

TEST(Matrix_Element, UniqueIdAndData) {
    CMatrixElement element;
    EXPECT_EQ(element.UniqueId, 0u);
    // The four ends become the bytes of the id from the top down, so 3, 2, 5, 1 gives 0x03020501.
    // The order matters, since the id is the key of Data.
    element.SetEnds(3, 2, 5, 1);
    EXPECT_EQ(element.UniqueId, 0x03020501u);

    CMatrix matrix = Make<CMatrix>(T::Jyr);
    // Clears the default statuses, which would otherwise count as values and could put further
    // cells into Data.
    for (CMatrixElement& cell : matrix.Grid) {
        cell.MatrixValues = {};
    }
    matrix.At(1, 1) = element;
    matrix.At(1, 1).MatrixValues.status = matrix_status::kGated;
    matrix.At(2, 2).SetEnds(3, 2, 2, 2);
    // A gain without a status is enough for a cell to be carried. The cell at 3, 3 has ends but
    // neither of the two, and is left out.
    matrix.At(2, 2).MatrixValues.gain = -100;
    matrix.At(3, 3).SetEnds(3, 3, 2, 3);  // no value: not carried
    matrix.RebuildData();
    ASSERT_EQ(matrix.Data.size(), 2u);
    EXPECT_EQ(matrix.Data.at(0x03020501u).MatrixValues.status, matrix_status::kGated);
    EXPECT_EQ(+matrix.Data.at(0x03020202u).MatrixValues.gain, -100);

    // Correcting keeps a crosspoint's ends.
    matrix.At(1, 1).MatrixValues.status = matrix_status::kOn;
    EXPECT_TRUE(matrix.ValidateAndClamp());  // a Jyr sets its self positions again
    EXPECT_EQ(matrix.At(1, 1).MatrixValues.status, matrix_status::kGated);
    EXPECT_EQ(matrix.At(1, 1).UniqueId, 0x03020501u);
    EXPECT_EQ(matrix.At(13, 13).MatrixValues.status, matrix_status::kSelf);
}

// --- Small records ----------------------------------------------------------------------------

// The small records are checked as record 5.
template <typename C>
void CheckRecordFive(const std::vector<Case<C>>& cases) {
    recordtest::CheckTable(cases, 5);
}

TEST(SmallRecords_Validity, GatingGroup) {
    using G = CGatingGroup;
    // LastMic 255 passes although 9 fails, so it is a value of its own and not part of the range.
    // A plain upper limit would either refuse 255 or let 9 through.
    CheckRecordFive<G>({
        {"default", T::Jyr, nullptr, true},
        {"LastMic 255", T::Jyr, [](G& g) { g.Record.lastMicMode = 255; }, true},
        {"LastMic 8", T::Jyr, [](G& g) { g.Record.lastMicMode = 8; }, true},
        {"LastMic 9", T::Jyr, [](G& g) { g.Record.lastMicMode = 9; }, false},
        {"MaxMics 9", T::Jyr, [](G& g) { g.Record.maxMics = 9; }, false},
        {"Mode 2", T::Jyr, [](G& g) { g.Record.mode = 2; }, false},
        {"label ^", T::Jyr, [](G& g) { SetLabel(g.Record, u"G^"); }, false},
    });
    // From 5 to 8 the groups are lettered, with 5 as A and 8 as D, while number 4 still shows as a
    // digit.
    EXPECT_EQ(Label(Make<CGatingGroup>(T::Jyr, 5).Record), u"Group A");
    EXPECT_EQ(Label(Make<CGatingGroup>(T::Jyr, 8).Record), u"Group D");
    EXPECT_EQ(Label(Make<CGatingGroup>(T::Jyr, 4).Record), u"Group 4");
}

TEST(SmallRecords_Validity, SignalGenerator) {
    using S = CSignalGenerator;
    auto feed = [](std::uint8_t group, std::uint8_t channel) {
        return [group, channel](S& s) {
            s.Record.group = group;
            s.Record.channel = channel;
        };
    };
    // The channels of a group need not be a range from 1: on a Merq, group 7 takes channel 5 but
    // refuses 4, while group 3 takes 4 and refuses 5. A Plux refuses group 3 even at channel 1.
    CheckRecordFive<S>({
        {"Plux default", T::Plux, nullptr, true},
        {"Plux group 3", T::Plux, feed(3, 1), false},
        {"Plux group 1 channel 3", T::Plux, feed(1, 3), false},
        {"Plux group 7 channel 2", T::Plux, feed(7, 2), true},
        {"Merq group 3 channel 4", T::Merq, feed(3, 4), true},
        {"Merq group 3 channel 5", T::Merq, feed(3, 5), false},
        {"Merq group 7 channel 5", T::Merq, feed(7, 5), true},
        {"Merq group 7 channel 4", T::Merq, feed(7, 4), false},
        {"Jyr group 1 channel 12", T::Jyr, feed(1, 12), true},
        {"Jyr group 1 channel 13", T::Jyr, feed(1, 13), false},
        {"Lumbrek group 7 channel 9", T::Lumbrek, feed(7, 9), true},
        {"Jyr group 2", T::Jyr, feed(2, 1), false},
        {"Jyr channel 0", T::Jyr, feed(3, 0), false},
        {"unknown model", T::None, nullptr, false},
        {"Frequency 1999 with Type 3",
         T::Jyr,
         [](S& s) {
             // The limit on Frequency depends on Type. The row after this one keeps the default
             // Type, and there 1999 passes.
             s.Record.type = 3;
             s.Record.frequency = 1999;
         },
         false},
        {"Frequency 1999 with Type 1", T::Jyr, [](S& s) { s.Record.frequency = 1999; }, true},
        {"Type 6", T::Jyr, [](S& s) { s.Record.type = 6; }, false},
        {"SweepRate 9", T::Jyr, [](S& s) { s.Record.sweepRate = 9; }, false},
    });
    for (const T model : kAllModels) {
        const S generator = Make<S>(model);
        const int group = model == T::Plux || model == T::Nirv ? 1 : 3;
        EXPECT_EQ(+generator.Record.group, group) << UnitTypeCode(model);
        EXPECT_EQ(+generator.Record.size, 30u);
        EXPECT_EQ(+generator.Record.sweepEnd, 2200000u);
        EXPECT_TRUE(generator.IsValid()) << UnitTypeCode(model);
    }
}

TEST(SmallRecords_Validity, TimedEvent) {
    using E = CTimedEvent;
    // The event inside is checked too: setting its argument to 7 by hand leaves the checksum stale
    // and fails, while Cmd works the checksum out again and passes.
    CheckRecordFive<E>({
        {"default", T::Jyr, nullptr, true},
        {"EndTime below StartTime",
         T::Jyr,
         [](E& e) {
             // EndTime 0 is exempt from the comparison: it passes with a StartTime of 1000, while
             // 999 fails and an equal 1000 passes.
             e.Record.startTime = 1000;
             e.Record.endTime = 999;
         },
         false},
        {"EndTime 0", T::Jyr, [](E& e) { e.Record.startTime = 1000; }, true},
        {"EndTime equal to StartTime",
         T::Jyr,
         [](E& e) {
             e.Record.startTime = 1000;
             e.Record.endTime = 1000;
         },
         true},
        {"EndOccur 101", T::Jyr, [](E& e) { e.Record.endOccur = 101; }, false},
        {"ReoccurMin 60", T::Jyr, [](E& e) { e.Record.reoccurMin = 60; }, false},
        {"Event with a wrong checksum", T::Jyr, [](E& e) { e.Record.event.argument = 7; }, false},
        {"Event MUTE", T::Jyr, [](E& e) { e.Record.event = Cmd(kMute, Arg(1, 3, 1)); }, true},
    });
}

TEST(SmallRecords_Macro, DefaultsRuleAndRecord) {
    CMacro macro;
    // Old contents are put in first, so that the checks below show SetDefaults clearing them
    // rather than finding them empty.
    macro.Description = "old";
    macro.Version = "1.0";
    macro.HexPackets = {"40"};
    macro.SetDefaults();
    EXPECT_EQ(macro.Size, 40u);
    EXPECT_TRUE(macro.Label.empty());
    EXPECT_EQ(macro.Version, "2.0.0");
    EXPECT_TRUE(macro.Description.empty());
    EXPECT_TRUE(macro.HexPackets.empty());
    EXPECT_TRUE(macro.IsValid());

    macro.Label = u"ABCDEFGHIJKLMNOPQRST";
    macro.Length = 12;
    sMacro record{};
    macro.ToRecord(record);
    CMacro back;
    back.FromRecord(record);
    EXPECT_EQ(back.Label, u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(back.Length, 12);
    EXPECT_EQ(+record.name[16], 0);

    macro.Label = u"M|1";
    EXPECT_FALSE(macro.IsValid());
    macro.Label.clear();
    macro.Size = 39;
    EXPECT_FALSE(macro.IsValid());
}

TEST(GpioCommands_HexPackets, FiftyTextsPortOneFirst) {
    CGPIO gpio;
    gpio.SetUnitType(UnitTypeCode(T::Jyr));
    EXPECT_TRUE(gpio.Low.HexPackets.empty()) << "a set never built lists nothing";
    gpio.LoadDefaultCommands();
    fw::_sBinCmd1 command{};
    auto bytes = record::AsBytes(command);
    // Fills the command with 1 to 16, so the expected text shows each byte's place. No checksum is
    // worked out, and neither the pin nor the hex text asks for one.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_TRUE(gpio.Low.SetPinCommand(command, 1, 1));
    std::memset(&command, 0, sizeof command);
    ASSERT_TRUE(gpio.Low.SetPinCommand(command, 2, 25));
    // Comes after the pin edits so that the texts show the commands now in the grid. One call
    // builds both sets, Low and High.
    gpio.BuildHexPackets();
    for (const CGPIOCommands* set : {&gpio.Low, &gpio.High}) {
        ASSERT_EQ(set->HexPackets.size(), 50u);
        // The list runs through port 1 and then port 2, so pin 5 of port 1 is four past the front
        // and pin 25 of port 2 is last.
        const auto jyrPin5 = std::next(set->HexPackets.begin(), 4);
        EXPECT_EQ(*jyrPin5, platform::text::FormatHex(record::AsBytes(*set->PinCommand(1, 5))));
    }
    EXPECT_EQ(gpio.Low.HexPackets.front(), "0102030405060708090A0B0C0D0E0F10");
    EXPECT_EQ(gpio.Low.HexPackets.back(), std::string(32, '0'));
    EXPECT_EQ(gpio.High.HexPackets.back(),
              platform::text::FormatHex(record::AsBytes(BlankCommand())));
    gpio.Low.BuildHexPackets();
    EXPECT_EQ(gpio.Low.HexPackets.size(), 50u) << "a second build starts afresh";
}

TEST(SmallRecords_Preset, DefaultsRuleAndRecord) {
    CPreset preset;
    preset.Version = "1.0";
    // SetDefaults keeps these packets, whereas a macro's are emptied. Size, state and version do
    // go back.
    preset.HexPackets = {"40FE"};
    preset.State = 1;
    preset.SetDefaults();
    EXPECT_EQ(preset.Size, 77u);
    EXPECT_EQ(preset.State, 0);
    EXPECT_EQ(preset.Version, "2.0.0");
    EXPECT_EQ(preset.HexPackets, std::list<std::string>{"40FE"});
    EXPECT_TRUE(preset.IsValid());

    preset.Label = u"ABCDEFGHIJKLMNOPQRST";
    // Forty characters come back as 31. The negative length and the masks with the top bit set
    // show that signed and unsigned fields keep their kind: 0x8001 read as a signed 16-bit number
    // would be -32767.
    preset.Description = std::string(40, 'd');
    preset.Length = -3;
    preset.YesMask = 0x8001;
    preset.NoMask = 0xFFFF;
    preset.State = 1;
    sPreset record{};
    preset.ToRecord(record);
    CPreset back;
    back.FromRecord(record);
    EXPECT_EQ(back.Label, u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(back.Description, std::string(31, 'd'));
    EXPECT_EQ(back.Length, -3);
    EXPECT_EQ(back.YesMask, 0x8001);
    EXPECT_EQ(back.NoMask, 0xFFFF);
    EXPECT_EQ(back.State, 1);
    EXPECT_TRUE(back.IsValid());

    // Size is a lower bound: 76 fails, the default 77 passes and 200 passes as well. Each change
    // starts from a new preset, so the rows do not add up.
    for (const auto& [change, valid] : std::vector<std::pair<std::function<void(CPreset&)>, bool>>{
             {[](CPreset& p) { p.State = 2; }, false},
             {[](CPreset& p) { p.Size = 76; }, false},
             {[](CPreset& p) { p.Size = 200; }, true},
             {[](CPreset& p) { p.Label = u"A^B"; }, false},
         }) {
        CPreset changed;
        change(changed);
        EXPECT_EQ(changed.IsValid(), valid);
    }
}

TEST(SmallRecords_Validity, PhonebookEntry) {
    struct Case {
        std::string number;
        std::uint8_t speedDial;
        bool valid;
    };

    // The literals with 0xFF are split because a hex escape takes as many digits as follow, so the
    // 12 would join it. Digits, comma, star and hash are accepted; a letter, a dash, an empty
    // number or a leading 0xFF is not.
    for (const Case& c : std::vector<Case>{
             {"", 0, false},
             {"\xFF\xFF"
              "12",
              0,
              false},
             {"\xFF"
              "12",
              0,
              false},
             {"9,555*12#", 20, true},
             {"5551", 21, false},
             {"555A", 0, false},
             {"555-1", 0, false},
             {std::string(44, '5'), 1, true},
         }) {
        CPhonebookEntry entry;
        EXPECT_FALSE(entry.IsValid());
        // Copies the characters without a terminator, leaving the bytes behind them as the new
        // entry had them. The longest row is 44 characters, which the field has to hold.
        std::memcpy(entry.Record.number, c.number.data(), c.number.size());
        entry.Record.speedDial = c.speedDial;
        EXPECT_EQ(entry.IsValid(), c.valid) << c.number;
    }
}

// --- Shared helpers ---------------------------------------------------------------------------

TEST(SharedHelpers_Stream, TextLongerThanItsMaximumAndShortNumber) {
    std::vector<std::uint8_t> bytes(2 + 100, 'x');
    byte_order::StoreBe16(bytes.data(), 100);
    vt::CVSimpleStream stream;
    ASSERT_TRUE(stream.CopyFrom(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    char text[64];
    // The buffer keeps 63 characters and a terminator, yet the position moves to 102, which is the
    // two-byte length plus 100. Skipping the part that was cut lets the next read start at the
    // next field.
    ASSERT_TRUE(stream.ReadString(text, sizeof(text) - 1));
    EXPECT_EQ(std::string(text), std::string(63, 'x'));
    EXPECT_EQ(stream.GetPosition(), 102u);

    const std::uint8_t three[] = {1, 2, 3};
    vt::CVSimpleStream shortStream;
    ASSERT_TRUE(shortStream.CopyFrom(three, 3));
    std::uint32_t value = 0;
    // A failed read must leave the position at 0. The two-byte read after it then starts with the
    // first byte and finds 0x0102.
    EXPECT_FALSE(shortStream.ReadU32(value));
    EXPECT_EQ(shortStream.GetPosition(), 0u);
    std::uint16_t half = 0;
    EXPECT_TRUE(shortStream.ReadU16(half));
    EXPECT_EQ(half, 0x0102);
}

TEST(SharedHelpers_Texts, VersionHexAndCharacterBuffer) {
    platform::version::FileVersion version;
    version.parts = {3, 0, 5, 2};
    EXPECT_EQ(version.Text(), "3.0.5.2");
    version.parts = {10, 200, 3000, 65535};
    EXPECT_EQ(version.Text(), "10.200.3000.65535");
    // A source text carries no version note, and like a path that does not exist it yields four
    // zeros instead of an error. The build has to define the source directory.
    const std::filesystem::path noNote =
        std::filesystem::path(TESSARYN_SOURCE_DIR) / "tests/conversion/control_records_test.cpp";
    EXPECT_EQ(FileVersionText(noNote), "0.0.0.0");
    EXPECT_EQ(FileVersionText("/nonexistent/file"), "0.0.0.0");

    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x00};
    EXPECT_EQ(platform::text::FormatHex(bytes), "0AFF00");

    // This array has no terminator, so the length has to come from the array itself; reading on to
    // a zero would run past its end. With a zero inside, as in the next array, the text ends
    // there.
    const char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(unit_settings::FieldText(full), "abcd");
    const char cut[4] = {'a', 'b', '\0', 'd'};
    EXPECT_EQ(unit_settings::FieldText(cut), "ab");
}

}  // namespace
