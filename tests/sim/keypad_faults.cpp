/*
 * Fault switches given as text are looked up in one table, which drives both the parser and the
 * help, so a new entry appears in both. Each entry carries a small function that parses the value
 * and stores it in the faults. The parser runs that function on a copy and assigns the copy back
 * only on success, which is why the helpers may leave a half-changed result behind when they fail.
 */
#include "tests/sim/keypad_faults.h"

#include <charconv>

namespace sim {

namespace {

struct StepName {
    KeypadStep step;
    const char* name;
};

// The help text of "silent" spells these names out again, so a change here has to be made there
// too.
constexpr StepName kSteps[] = {
    {KeypadStep::Verify, "verify"},
    {KeypadStep::Upload, "upload"},
    {KeypadStep::Download, "download"},
    {KeypadStep::Chunk, "chunk"},
    {KeypadStep::Reset, "reset"},
};

// The whole text must be a number: "5x", " 5", "+5" and "-1" are refused, and so is a value too
// large for T. `out` may already be overwritten on failure, as with "5x" and "-1".
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && out >= 0;
}

// Steps add up: "silent=verify" followed by "silent=chunk" leaves both in the set.
bool ParseStep(std::string_view text, std::set<KeypadStep>& steps) {
    for (const StepName& entry : kSteps) {
        if (text == entry.name) {
            steps.insert(entry.step);
            return true;
        }
    }
    return false;
}

// 0 is stored as a value and stays distinct from an unset option, since it stands for the download
// request.
bool ParseOptionalNumber(std::string_view text, std::optional<int>& out) {
    int value = 0;
    if (!ParseNumber(text, value)) {
        return false;
    }
    out = value;
    return true;
}

// `apply` is a plain function pointer, so the lambdas in the table must not capture anything.
struct Switch {
    const char* name;
    const char* value;  // the value's form in the help, or null for a plain switch
    const char* help;
    bool (*apply)(std::string_view value, KeypadFaults& faults);
};

constexpr Switch kSwitches[] = {
    {"silent",
     "STEP",
     "say nothing at STEP (verify, upload, download, chunk, reset)",
     [](std::string_view v, KeypadFaults& f) { return ParseStep(v, f.silentAt); }},
    {"error",
     "STEP",
     "answer Error at STEP",
     [](std::string_view v, KeypadFaults& f) { return ParseStep(v, f.errorAt); }},
    {"ack-after-chunk",
     "N",
     "answer chunk N with Ack and take no more (0: the download request)",
     [](std::string_view v, KeypadFaults& f) { return ParseOptionalNumber(v, f.ackAfterChunk); }},
    {"bad-checksum",
     "N",
     "send the next N images with a wrong checksum",
     [](std::string_view v, KeypadFaults& f) { return ParseNumber(v, f.badChecksums); }},
    {"short-image",
     "N",
     "send the next N images one byte short",
     [](std::string_view v, KeypadFaults& f) { return ParseNumber(v, f.shortImages); }},
    {"split-image",
     "N",
     "send the next N images in two parts with a long pause between",
     [](std::string_view v, KeypadFaults& f) { return ParseNumber(v, f.splitImages); }},
    {"garbage",
     nullptr,
     "send a line of noise before every reply",
     [](std::string_view, KeypadFaults& f) {
         f.garbage = true;
         return true;
     }},
    {"late",
     "MS",
     "send every reply MS milliseconds late",
     [](std::string_view v, KeypadFaults& f) { return ParseNumber(v, f.lateMs); }},
};

}  // namespace

bool ApplyKeypadFault(std::string_view spec, KeypadFaults& faults, std::string& error) {
    // Only the first '=' separates; later ones belong to the value. Without one, the name is the
    // whole spec.
    const std::size_t equals = spec.find('=');
    const std::string_view name = spec.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : spec.substr(equals + 1);
    for (const Switch& entry : kSwitches) {
        if (name != entry.name) {
            continue;
        }
        // This compares whether a value is wanted with whether '=' was written, not whether text
        // follows it. "silent=" therefore passes and fails in `apply`, while "garbage=" is refused
        // here.
        if ((entry.value != nullptr) != (equals != std::string_view::npos)) {
            error = entry.value ? "fault " + std::string(name) + " needs =" + entry.value
                                : "fault " + std::string(name) + " takes no value";
            return false;
        }
        KeypadFaults changed = faults;
        if (!entry.apply(value, changed)) {
            error = "bad value for fault " + std::string(name) + ": '" + std::string(value) + "'";
            return false;
        }
        faults = changed;
        return true;
    }
    error = "unknown fault '" + std::string(name) + "'";
    return false;
}

std::string KeypadFaultHelp(std::size_t indent) {
    constexpr std::size_t kColumn = 22;
    std::string help;
    for (const Switch& entry : kSwitches) {
        std::string spelling = entry.name;
        if (entry.value) {
            spelling += std::string("=") + entry.value;
        }
        // "silent=STEP" has 11 characters and gets 11 spaces to reach column 22; a spelling of 22
        // or more still gets one.
        help += std::string(indent, ' ') + spelling +
                std::string(spelling.size() < kColumn ? kColumn - spelling.size() : 1, ' ') +
                entry.help + "\n";
    }
    return help;
}

}  // namespace sim
