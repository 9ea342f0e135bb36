/*
 * Finds out from the command line whether to register, unregister or run, and builds such a line
 * from the argument array.
 */
#include "service/host/command_line.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // std::tolower is undefined for negative values other than EOF, hence the casts for plain
    // char.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

ServerRequest ParseCommandLine(std::string_view commandLine) {
    // The token runs to the end of the line: "/x /RegServer" first tries "x /RegServer", which
    // fails, then "RegServer", which matches.
    for (std::size_t at = commandLine.find_first_of("-/"); at != std::string_view::npos;
         at = commandLine.find_first_of("-/", at + 1)) {
        const std::string_view token = commandLine.substr(at + 1);
        if (EqualsNoCase(token, "UnregServer")) {
            return ServerRequest::Unregister;
        }
        if (EqualsNoCase(token, "RegServer")) {
            return ServerRequest::Register;
        }
    }
    return ServerRequest::Run;
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

}  // namespace host
