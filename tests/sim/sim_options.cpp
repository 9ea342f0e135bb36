/*
 * Turns a command line into the settings of a simulated site and holds the help text that goes
 * with it. ParseProgramOptions walks the arguments once and writes most values straight into the
 * options; units, dictionary version and check pace are held back and joined after the loop, so
 * their order on the command line has no effect. The first bad argument ends the walk with an
 * error text, and the options may then be partly filled in.
 */
#include "tests/sim/sim_options.h"

#include <array>
#include <charconv>
#include <fstream>

#include "tests/sim/record_defaults.h"
#include "tests/sim/site_script.h"

namespace sim {

namespace {

struct ModelName {
    const char* name;
    std::uint8_t deviceType;
};

constexpr std::array<ModelName, 6> kModelNames{{
    {"jyr", 1},
    {"plux", 2},
    {"merq", 3},
    {"qz", 10},
    {"sarn", 13},
    {"kasdre", 16},
}};

// TYPE:ID or TYPE:ID:UNITID (hexadecimal).
bool ParseUnit(std::string_view text, UnitSpec& unit) {
    // "jyr:5:1f" gives type 1, device 5 and unit id 31. Without a second colon the length computed
    // for the id exceeds the text, and substr stops at its end.
    const auto first = text.find(':');
    if (first == std::string_view::npos) {
        return false;
    }
    const auto second = text.find(':', first + 1);
    const std::string_view id = text.substr(first + 1, second - first - 1);
    // The id must lie below kDeviceThis. On failure the unit may be half filled, so the caller
    // must not use it.
    if (!ParseDeviceType(text.substr(0, first), unit.address.deviceType) ||
        !ParseNumber(id, unit.address.deviceId) || unit.address.deviceId >= kDeviceThis) {
        return false;
    }
    return second == std::string_view::npos ||
           ParseNumber(text.substr(second + 1), unit.unitId, 16);
}

// Case matters, and "none" is stored as a zero character. On failure the level keeps its value.
bool ParseLevel(std::string_view text, char& level) {
    if (text == "none") {
        level = 0;
        return true;
    }
    if (text == "U" || text == "M" || text == "A") {
        level = text[0];
        return true;
    }
    return false;
}

// ADDR or ADDR:PORT; the port defaults to the discovery port.
bool ParseDiscovery(std::string_view text, ResponderOptions& discovery) {
    const auto colon = text.find(':');
    discovery.host = std::string(text.substr(0, colon));
    discovery.port = kDiscoveryPort;
    return !discovery.host.empty() &&
           (colon == std::string_view::npos || ParseNumber(text.substr(colon + 1), discovery.port));
}

// False for a file that can't be opened and for an empty one. The line feed is dropped, but a
// carriage return before it stays in the line.
bool ReadFirstLine(const std::string& path, std::string& line) {
    std::ifstream file(path);
    return file && std::getline(file, line);
}

}  // namespace

// Names are tried first and must match exactly; other text must be the number of a known type, so
// "qz" and "10" both give 10.
bool ParseDeviceType(std::string_view text, std::uint8_t& type) {
    for (const ModelName& model : kModelNames) {
        if (text == model.name) {
            type = model.deviceType;
            return true;
        }
    }
    return ParseNumber(text, type) && IsKnownDeviceType(type);
}

bool ParseProgramOptions(const std::vector<std::string>& args,
                         ProgramOptions& options,
                         std::string& error) {
    std::vector<UnitSpec> units;
    options.site.livingSignal = true;
    std::optional<std::uint8_t> dictionaryVersion;
    std::optional<platform::sync::Tick> checkPace;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a help request, so a later bad argument still makes the call
            // fail.
            options.help = true;
            continue;
        }
        if (arg == "--fixed-levels") {
            options.site.livingSignal = false;
            continue;
        }
        // Options that stand alone are handled above, and a new one of that kind must be too. From
        // here on each takes the next argument, whatever it looks like: "--log --help" names a log
        // file "--help".
        if (i + 1 >= args.size()) {
            error = arg.rfind("--", 0) == 0 ? "option " + arg + " needs a value"
                                            : "unknown argument '" + arg + "'";
            return false;
        }
        const std::string& value = args[++i];
        bool ok = true;
        if (arg == "--host") {
            options.site.host = value;
        } else if (arg == "--port") {
            ok = ParseNumber(value, options.site.port);
        } else if (arg == "--unit") {
            // Stored even when parsing failed: the test of ok below then ends the call before the
            // list is used.
            UnitSpec unit;
            ok = ParseUnit(value, unit);
            units.push_back(unit);
        } else if (arg == "--user") {
            options.site.login.user = value;
        } else if (arg == "--password-file") {
            std::string password;
            if (!ReadFirstLine(value, password)) {
                error = "cannot read a password from '" + value + "'";
                return false;
            }
            options.site.login.password = password;
        } else if (arg == "--level") {
            ok = ParseLevel(value, options.site.login.level);
        } else if (arg == "--max-connections") {
            ok = ParseNumber(value, options.site.maxConnections) && options.site.maxConnections > 0;
        } else if (arg == "--dver") {
            std::uint8_t version = 0;
            ok = ParseNumber(value, version);
            dictionaryVersion = version;
        } else if (arg == "--answer-checks") {
            platform::sync::Tick pace = 0;
            ok = ParseNumber(value, pace) && pace >= 0;
            checkPace = pace;
        } else if (arg == "--fault") {
            // Returns at once, so that the text from ApplyFaultSpec isn't replaced by the general
            // one below.
            if (!ApplyFaultSpec(value, options.site.faults, error)) {
                return false;
            }
        } else if (arg == "--discovery") {
            // A repeated --discovery starts from fresh options and replaces the earlier one whole.
            // The units' replies name their own addresses, so the site has to listen there too.
            ok = ParseDiscovery(value, options.discovery.emplace());
            options.site.listenAtUnitAddresses = true;
        } else if (arg == "--unit-port") {
            ok = ParseNumber(value, options.site.unitPort) && options.site.unitPort > 0;
        } else if (arg == "--log") {
            options.logFile = value;
        } else if (arg == "--script") {
            options.scriptFile = value;
        } else if (arg == "--port-file") {
            options.portFile = value;
        } else if (arg == "--state") {
            options.stateFile = value;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!ok) {
            error = "bad value for " + arg + ": '" + value + "'";
            return false;
        }
    }
    // The default unit, type 1 with id 0, is added before the loop below so that --dver and
    // --answer-checks reach it too.
    if (units.empty()) {
        units.push_back(UnitSpec{{1, 0}});
    }
    for (UnitSpec& unit : units) {
        // Applied after parsing, so "--dver 7 --unit jyr:1" and the reverse order give the same
        // unit. Without the option each unit keeps the version it was built with.
        if (dictionaryVersion) {
            unit.dictionaryVersion = *dictionaryVersion;
        }
        if (checkPace) {
            unit.sysChecks = SysCheckScript{};
            // Visits the 16 single-bit keys from 1 to 0x8000. The counter is wider than the key
            // because a 16-bit one would turn 0x8000 << 1 into 0, which still passes the test, and
            // the loop would never end.
            for (std::uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
                (*unit.sysChecks)[static_cast<std::uint16_t>(bit)].delayMs = *checkPace;
            }
        }
    }
    options.site.units = units;
    return true;
}

// Adjacent literals join before + applies, and the string from FaultHelp makes the whole sum a
// string. Model names, type numbers and defaults are typed into the text by hand, so a change to
// kModelNames or to a default has to be repeated here.
std::string ProgramHelp() {
    return "Usage: unitsim [options]\n"
           "Runs a simulated site of units on a loopback address until interrupted.\n"
           "\n"
           "Options:\n"
           "  --host ADDR             loopback address to listen on (default 127.0.0.1; ::1 and\n"
           "                          other 127.x.y.z addresses are allowed, nothing else)\n"
           "  --port N                TCP port (default 0: an ephemeral port, printed at start)\n"
           "  --unit TYPE:ID[:UID]    a unit of the site, repeatable; TYPE a device type (1, 2, "
           "3,\n"
           "                          10, 13, 16) or a model (jyr, plux, merq, qz, sarn, kasdre),\n"
           "                          ID its device id, UID its unit id in hexadecimal\n"
           "                          (default: one unit jyr:0)\n"
           "  --user NAME             accept only this user name (default: any)\n"
           "  --password-file FILE    accept only the password on the first line of FILE\n"
           "                          (default: any)\n"
           "  --level U|M|A|none      access level the units report at login (default A)\n"
           "  --max-connections N     connections served at once; more are told \"Too many\n"
           "                          connections\" (default 1)\n"
           "  --dver N                dictionary version the units report (default 8; 7 or lower\n"
           "                          makes the service upload its command table)\n"
           "  --answer-checks MS      every unit answers a run of system checks: each check\n"
           "                          passes with \"OK\", MS milliseconds after the one before\n"
           "  --fault SPEC            switch a fault on, repeatable; SPEC is one of:\n" +
           FaultHelp(4) +
           "  --discovery ADDR[:PORT] answer UDP discovery requests for the units on loopback\n"
           "                          address ADDR (such as 127.0.0.2) and PORT (default 3487;\n"
           "                          0: ephemeral); each unit replies with its own address\n"
           "                          127.0.TYPE.ID+1, where the site listens too; the\n"
           "                          discovery-* faults apply\n"
           "  --unit-port N           the port of the units' own addresses (default: the site's\n"
           "                          port; real units listen on 23, which needs privileges)\n"
           "  --fixed-levels          meters show fixed levels (0 dB) in place of the living\n"
           "                          signal, whose levels walk and whose gates open and close\n"
           "  --script FILE           run the lines of FILE (see below) once listening\n"
           "  --port-file FILE        write \"port N\" (and \"discovery N\") to FILE once "
           "listening\n"
           "  --state FILE            what the units were told is read from FILE at start (when\n"
           "                          it exists) and written to it at the end\n"
           "  --log FILE              append a log of the traffic to FILE (passwords are never\n"
           "                          written)\n"
           "  --help                  show this text\n"
           "\n"
           "The units keep what they are told for the life of the program (with --state, beyond\n"
           "it). Lines typed on the standard input, like those of a script, change the units\n"
           "from their side:\n" +
           ScriptHelp();
}

}  // namespace sim
