/*
 * Holds the fixed texts, results and names of the communication errors and states, and hands them
 * out as spans. A row carries no number of its own: its position is the number by which
 * comm_codes.cpp looks it up. The arrays are constants that live as long as the program, so the
 * spans and the string views in them stay valid.
 */
#include "serial/comm_code_table.h"

namespace serial {

namespace {

// Row order is the contract: error 12 is "Unable to open" with 0x80040405. Rows do not follow the
// result values (row 23 has 0x80040408, after 0x80040702 in row 22), so sorting them or inserting
// one in the middle would renumber the errors after it. Row 0 alone lacks the high bit and so is a
// success code. The last three rows, 24 to 26, have results of their own but share one name, so
// that name does not lead back to a single error.
constexpr CommErrorEntry kErrors[] = {
    {"No error", MakeHresult(0x00040201u), "QVXCOMM_S_NOERROR"},
    {"COM related error", MakeHresult(0x80040202u), "QVXCOMM_E_COMERROR"},
    {"Bad Parameter", MakeHresult(0x80040203u), "QVXCOMM_E_BADPARAM"},
    {"Not initialized", MakeHresult(0x80040204u), "QVXCOMM_E_NOINIT"},
    {"Not implemented", MakeHresult(0x80040205u), "QVXCOMM_E_NOIMPLEMENT"},
    {"No instance", MakeHresult(0x80040301u), "QVXCOMM_E_NOINSTANCE"},
    {"Com port already open", MakeHresult(0x80040302u), "QVXCOMM_E_INSTEXISTS"},
    {"Com port error", MakeHresult(0x80040303u), "QVXCOMM_E_INSTSTATEERROR"},
    {"No communication mode", MakeHresult(0x80040401u), "QVXCOMM_E_NOMODE"},
    {"Neither input or output enabled", MakeHresult(0x80040402u), "QVXCOMM_E_NOIO"},
    {"Malformed open string used", MakeHresult(0x80040403u), "QVXCOMM_E_OPENSTRERROR"},
    {"No comm thread exists", MakeHresult(0x80040404u), "QVXCOMM_E_NOCOMMTHD"},
    {"Unable to open", MakeHresult(0x80040405u), "QVXCOMM_E_NOOPEN"},
    {"Had a write error", MakeHresult(0x80040406u), "QVXCOMM_E_WRITEERROR"},
    {"Had a read error", MakeHresult(0x80040407u), "QVXCOMM_E_READERROR"},
    {"Communication device buffers are not set up",
     MakeHresult(0x80040501u),
     "QVXCOMM_E_COMMBUFFERROR"},
    {"Device Control Block error", MakeHresult(0x80040502u), "QVXCOMM_E_DCBERROR"},
    {"Timeouts for serial communication not established",
     MakeHresult(0x80040503u),
     "QVXCOMM_E_NOTIMEOUTS"},
    {"A winsock error occurred", MakeHresult(0x80040601u), "QVXCOMM_E_WINSOCKERROR"},
    {"A valid IP address or fully qualified name was not specified",
     MakeHresult(0x80040602u),
     "QVXCOMM_E_NOIPADDRESS"},
    {"A valid port was not specified", MakeHresult(0x80040603u), "QVXCOMM_E_NOPORT"},
    {"QVXTyk or QVX Wyz are not connected", MakeHresult(0x80040701u), "QVXCOMM_E_NOTHAVAILABLE"},
    {"Unable to authenticate", MakeHresult(0x80040702u), "QVXCOMM_E_NOAUTHENTICATE"},
    {"Already open", MakeHresult(0x80040408u), "QVXCOMM_E_ALREADYOPEN"},
    {"Bad packet", MakeHresult(0x80040409u), "QVXCOMM_E_UNKNOWNERROR"},
    {"Controller error", MakeHresult(0x8004040Au), "QVXCOMM_E_UNKNOWNERROR"},
    {"Can't connect to controller", MakeHresult(0x8004040Bu), "QVXCOMM_E_UNKNOWNERROR"},
};

// Position is the state number here too: 0 is "None", 9 is "Open". The last five rows, 24 to 28,
// have texts of their own but share the unknown name, so only the text tells them apart.
constexpr CommStateEntry kStates[] = {
    {"None", "QVXCOMM_S_NOSTATE"},
    {"Error", "QVXCOMM_S_HASERROR"},
    {"New", "QVXCOMM_S_NEW"},
    {"Parameters set", "QVXCOMM_S_PARAMSSET"},
    {"Call initialization complete", "QVXCOMM_S_INITCALL_COMPLETE"},
    {"Mic mute initialization complete", "QVXCOMM_S_INITMICMUTE_COMPLETE"},
    {"Gain out initialization complete", "QVXCOMM_S_INITGAINOUT_COMPLETE"},
    {"Speed dial initialization complete", "QVXCOMM_S_INITSPEEDDIAL_COMPLETE"},
    {"Opening", "QVXCOMM_S_OPENING"},
    {"Open", "QVXCOMM_S_OPEN"},
    {"Reading", "QVXCOMM_S_READING"},
    {"Read complete", "QVXCOMM_S_READCOMPLETE"},
    {"Writing", "QVXCOMM_S_WRITING"},
    {"Write complete", "QVXCOMM_S_WRITECOMPLETE"},
    {"Closing", "QVXCOMM_S_CLOSING"},
    {"Closed", "QVXCOMM_S_CLOSED"},
    {"On hook, no dialtone", "QVXCOMM_S_ONHOOK"},
    {"Off hook, line open", "QVXCOMM_S_OFFHOOK"},
    {"Calling", "QVXCOMM_S_CALLING"},
    {"In call", "QVXCOMM_S_INCALL"},
    {"Call ended", "QVXCOMM_S_CALLENDED"},
    {"Microphone mute state changed", "QVXCOMM_S_MICSMUTECHG"},
    {"Output Gain state changed", "QVXCOMM_S_GAINOUTCHG"},
    {"Speed dial state changed", "QVXCOMM_S_SPEEDDIALCHG"},
    {"Begin discovery process", "QVXCOMM_S_UNKNOWNSTATE"},
    {"Found endpoint", "QVXCOMM_S_UNKNOWNSTATE"},
    {"No endpoint found", "QVXCOMM_S_UNKNOWNSTATE"},
    {"End discovery process", "QVXCOMM_S_UNKNOWNSTATE"},
    {"Port opened", "QVXCOMM_S_UNKNOWNSTATE"},
};

}  // namespace

// The span takes its length from the array, so a row added at the end widens the range that the
// lookups accept with no other change.
std::span<const CommErrorEntry> CommErrorTable() {
    return kErrors;
}

std::span<const CommStateEntry> CommStateTable() {
    return kStates;
}

}  // namespace serial
