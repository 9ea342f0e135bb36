/*
 * Pins the numbers, texts, result codes and names that the serial code gives for its errors and
 * states. Two tables list the known values from 0 upwards, and the tests walk them row by row and
 * then try values just outside. Some known values have a text of their own but share the name for
 * unknown ones, so a name cannot be turned back into its number in every case.
 */
#include "serial/comm_codes.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

struct ErrorRow {
    std::int32_t error;
    const char* text;
    // Kept unsigned because values such as 0x80040202 do not fit a signed 32-bit integer;
    // MakeHresult converts them for the comparison.
    std::uint32_t result;
    const char* name;
};

// Row 0 is a success code, while the others have the top bit set, which marks failure in an
// HRESULT. The codes cannot be computed from the error number: error 22 is 0x80040702, but error
// 23 goes back to 0x80040408. Errors 24 to 26 have texts and results of their own but share one
// name.
constexpr ErrorRow kErrorRows[] = {
    {0, "No error", 0x00040201u, "QVXCOMM_S_NOERROR"},
    {1, "COM related error", 0x80040202u, "QVXCOMM_E_COMERROR"},
    {2, "Bad Parameter", 0x80040203u, "QVXCOMM_E_BADPARAM"},
    {3, "Not initialized", 0x80040204u, "QVXCOMM_E_NOINIT"},
    {4, "Not implemented", 0x80040205u, "QVXCOMM_E_NOIMPLEMENT"},
    {5, "No instance", 0x80040301u, "QVXCOMM_E_NOINSTANCE"},
    {6, "Com port already open", 0x80040302u, "QVXCOMM_E_INSTEXISTS"},
    {7, "Com port error", 0x80040303u, "QVXCOMM_E_INSTSTATEERROR"},
    {8, "No communication mode", 0x80040401u, "QVXCOMM_E_NOMODE"},
    {9, "Neither input or output enabled", 0x80040402u, "QVXCOMM_E_NOIO"},
    {10, "Malformed open string used", 0x80040403u, "QVXCOMM_E_OPENSTRERROR"},
    {11, "No comm thread exists", 0x80040404u, "QVXCOMM_E_NOCOMMTHD"},
    {12, "Unable to open", 0x80040405u, "QVXCOMM_E_NOOPEN"},
    {13, "Had a write error", 0x80040406u, "QVXCOMM_E_WRITEERROR"},
    {14, "Had a read error", 0x80040407u, "QVXCOMM_E_READERROR"},
    {15, "Communication device buffers are not set up", 0x80040501u, "QVXCOMM_E_COMMBUFFERROR"},
    {16, "Device Control Block error", 0x80040502u, "QVXCOMM_E_DCBERROR"},
    {17, "Timeouts for serial communication not established", 0x80040503u, "QVXCOMM_E_NOTIMEOUTS"},
    {18, "A winsock error occurred", 0x80040601u, "QVXCOMM_E_WINSOCKERROR"},
    {19,
     "A valid IP address or fully qualified name was not specified",
     0x80040602u,
     "QVXCOMM_E_NOIPADDRESS"},
    {20, "A valid port was not specified", 0x80040603u, "QVXCOMM_E_NOPORT"},
    {21, "QVXTyk or QVX Wyz are not connected", 0x80040701u, "QVXCOMM_E_NOTHAVAILABLE"},
    {22, "Unable to authenticate", 0x80040702u, "QVXCOMM_E_NOAUTHENTICATE"},
    {23, "Already open", 0x80040408u, "QVXCOMM_E_ALREADYOPEN"},
    {24, "Bad packet", 0x80040409u, "QVXCOMM_E_UNKNOWNERROR"},
    {25, "Controller error", 0x8004040Au, "QVXCOMM_E_UNKNOWNERROR"},
    {26, "Can't connect to controller", 0x8004040Bu, "QVXCOMM_E_UNKNOWNERROR"},
};

TEST(CommCodes_Errors, EachError_HasItsTextResultAndName) {
    for (const ErrorRow& row : kErrorRows) {
        // Puts the error number into the failure message, since the checks in the loop look the
        // same for each row.
        SCOPED_TRACE(row.error);
        EXPECT_EQ(CommErrorText(row.error), row.text);
        EXPECT_EQ(CommErrorToHResult(row.error), MakeHresult(row.result));
        EXPECT_EQ(CommErrorName(row.error), row.name);
    }
}

TEST(CommCodes_Errors, ResultNames_OnlyTheFirstTwentyFourHaveTheirOwn) {
    for (const ErrorRow& row : kErrorRows) {
        SCOPED_TRACE(row.error);
        // Here the name is looked up from the result code, not from the error number, and both
        // ways must agree.
        EXPECT_EQ(CommHResultName(MakeHresult(row.result)), row.name);
    }
    EXPECT_EQ(CommHResultName(MakeHresult(0x80040409u)), "QVXCOMM_E_UNKNOWNERROR");
    // S_OK is 0 and not the module's own success code, so it has no name here, although it means
    // success elsewhere.
    EXPECT_EQ(CommHResultName(S_OK), "QVXCOMM_E_UNKNOWNERROR");
    EXPECT_EQ(CommHResultName(E_FAIL), "QVXCOMM_E_UNKNOWNERROR");
}

TEST(CommCodes_Errors, OutsideTheTable_UnknownAndNotImplemented) {
    // 27 is the first number after the table and -1 the last before it, so both ends of a range
    // check are tried.
    for (const std::int32_t error : {27, -1, 1000}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(CommErrorToHResult(error), E_NOTIMPL);
        EXPECT_EQ(CommErrorText(error), "Unknown error");
        EXPECT_EQ(CommErrorName(error), "QVXCOMM_E_UNKNOWNERROR");
    }
    // Success is 0x00040201, not 0. Code that compares a result with S_OK would take it for
    // something else; SUCCEEDED tests the top bit and gives the right answer.
    EXPECT_EQ(kCommSuccess, MakeHresult(0x00040201u));
    EXPECT_TRUE(SUCCEEDED(kCommSuccess));
}

struct StateRow {
    std::int32_t state;
    const char* text;
    const char* name;
};

// States 24 to 28 have a text but no name of their own. A state added here needs its text and its
// name checked, and the first unknown value below moves up with it.
constexpr StateRow kStateRows[] = {
    {0, "None", "QVXCOMM_S_NOSTATE"},
    {1, "Error", "QVXCOMM_S_HASERROR"},
    {2, "New", "QVXCOMM_S_NEW"},
    {3, "Parameters set", "QVXCOMM_S_PARAMSSET"},
    {4, "Call initialization complete", "QVXCOMM_S_INITCALL_COMPLETE"},
    {5, "Mic mute initialization complete", "QVXCOMM_S_INITMICMUTE_COMPLETE"},
    {6, "Gain out initialization complete", "QVXCOMM_S_INITGAINOUT_COMPLETE"},
    {7, "Speed dial initialization complete", "QVXCOMM_S_INITSPEEDDIAL_COMPLETE"},
    {8, "Opening", "QVXCOMM_S_OPENING"},
    {9, "Open", "QVXCOMM_S_OPEN"},
    {10, "Reading", "QVXCOMM_S_READING"},
    {11, "Read complete", "QVXCOMM_S_READCOMPLETE"},
    {12, "Writing", "QVXCOMM_S_WRITING"},
    {13, "Write complete", "QVXCOMM_S_WRITECOMPLETE"},
    {14, "Closing", "QVXCOMM_S_CLOSING"},
    {15, "Closed", "QVXCOMM_S_CLOSED"},
    {16, "On hook, no dialtone", "QVXCOMM_S_ONHOOK"},
    {17, "Off hook, line open", "QVXCOMM_S_OFFHOOK"},
    {18, "Calling", "QVXCOMM_S_CALLING"},
    {19, "In call", "QVXCOMM_S_INCALL"},
    {20, "Call ended", "QVXCOMM_S_CALLENDED"},
    {21, "Microphone mute state changed", "QVXCOMM_S_MICSMUTECHG"},
    {22, "Output Gain state changed", "QVXCOMM_S_GAINOUTCHG"},
    {23, "Speed dial state changed", "QVXCOMM_S_SPEEDDIALCHG"},
    {24, "Begin discovery process", "QVXCOMM_S_UNKNOWNSTATE"},
    {25, "Found endpoint", "QVXCOMM_S_UNKNOWNSTATE"},
    {26, "No endpoint found", "QVXCOMM_S_UNKNOWNSTATE"},
    {27, "End discovery process", "QVXCOMM_S_UNKNOWNSTATE"},
    {28, "Port opened", "QVXCOMM_S_UNKNOWNSTATE"},
};

TEST(CommCodes_States, EachState_HasItsTextAndName) {
    for (const StateRow& row : kStateRows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(CommStateText(row.state), row.text);
        EXPECT_EQ(CommStateName(row.state), row.name);
    }
}

TEST(CommCodes_States, OutsideTheTable_Unknown) {
    // 29 follows the last known state and -1 precedes the first. Neither may be used as an index
    // into a table.
    for (const std::int32_t state : {29, -1}) {
        EXPECT_EQ(CommStateText(state), "Unknown state");
        EXPECT_EQ(CommStateName(state), "QVXCOMM_S_UNKNOWNSTATE");
    }
}

}  // namespace
}  // namespace serial
