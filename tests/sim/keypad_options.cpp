/*
 * Turns the command line of keypadsim into a KeypadProgramOptions and composes the text that
 * explains it. ParseKeypadOptions walks the arguments once from left to right and writes straight
 * into the caller's options, so a later option overrides an earlier one and a failed parse leaves
 * the earlier ones applied. Times go through ParseMs, which only says yes or no, while
 * ReadImageFile and ApplyKeypadFault get the error string to word their own reasons.
 */
#include "tests/sim/keypad_options.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace sim {

namespace {

// The whole text must be one decimal number: from_chars skips no spaces and stops at the first
// foreign character, so "10ms" fails because end falls short. Zero passes, a negative number does
// not.
bool ParseMs(std::string_view text, platform::sync::Tick& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && out >= 0;
}

// A keypad file (".qcf") is the image itself, byte for byte.
bool ReadImageFile(const std::string& path, KeypadImage& image, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read image file '" + path + "'";
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    // The image is touched only once the size fits, so a failed read leaves the caller's image as
    // it was. The content, checksum included, is not looked at.
    if (bytes.size() != KeypadImage::kSize) {
        error = "image file '" + path + "' holds " + std::to_string(bytes.size()) +
                " bytes, not the keypad's " + std::to_string(KeypadImage::kSize);
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), image.bytes.begin());
    return true;
}

}  // namespace

bool ParseKeypadOptions(const std::vector<std::string>& args,
                        KeypadProgramOptions& options,
                        std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The two options without a value come before the test for a following argument, so they
        // may stand last. Help does not end the parse: a bad argument after it still fails.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--factory") {
            // Shares this flag with --image, and the last one wins: "--factory --image F" starts
            // configured, the other order starts in the factory state with F loaded.
            options.keypad.configured = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg.rfind("--", 0) == 0 ? "option " + arg + " needs a value"
                                            : "unknown argument '" + arg + "'";
            return false;
        }
        // The extra step keeps the loop from reading the value as an option. The value is taken as
        // it stands, even if it begins with "--".
        const std::string& value = args[++i];
        bool ok = true;
        if (arg == "--heartbeat") {
            ok = ParseMs(value, options.keypad.heartbeatPeriodMs);
        } else if (arg == "--quiet") {
            ok = ParseMs(value, options.keypad.quietMs);
        } else if (arg == "--split-pause") {
            ok = ParseMs(value, options.keypad.splitPauseMs);
        } else if (arg == "--image") {
            if (!ReadImageFile(value, options.keypad.image, error)) {
                return false;
            }
            options.keypad.configured = true;
        } else if (arg == "--fault") {
            if (!ApplyKeypadFault(value, options.keypad.faults, error)) {
                return false;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!ok) {
            error = "bad value for " + arg + ": '" + value + "'";
            return false;
        }
    }
    return true;
}

std::string KeypadHelp() {
    return "Usage: keypadsim [options]\n"
           "Plays the wall keypad's controller on a new pseudo-terminal until interrupted; the\n"
           "path of its serial port is printed at start (open it at any rate, e.g.\n"
           "\"<path>:57600,N,8,1\").\n"
           "\n"
           "Options:\n"
           "  --heartbeat MS          send the heartbeat \"#.. UID\" every MS milliseconds "
           "(default\n"
           "                          0: never on its own)\n"
           "  --factory               start in the factory-default state (Verify is answered with\n"
           "                          Error)\n"
           "  --image FILE            start configured, holding the image of the keypad file FILE\n"
           "                          (a \".qcf\" file of Pannora)\n"
           "  --quiet MS              silence before and after an image it sends (default 100)\n"
           "  --split-pause MS        the pause inside a split image (default " +
           std::to_string(kChunkEndingSilenceMs) +
           ")\n"
           "  --fault SPEC            switch a fault on, repeatable; SPEC is one of:\n" +
           KeypadFaultHelp(4) + "  --help                  show this text\n";
}

}  // namespace sim
