/*
 * Finds the DHCP server of a network interface by reading the lease files that DHCP clients leave
 * on disk. A search walks the folders, picks candidate files by name, reads a bounded part of each
 * and hands the text to one of two parsers, chosen by the file name. Both parsers share one line
 * splitter and put an address through the same parse and print step, so answers come out in one
 * spelling. Among the files that yield a server, the last written wins.
 */
#include "locator/dhcp_server_source.h"

#include <fstream>

#include "locator/ipv4_address.h"

namespace net {

namespace {

constexpr std::size_t kMaxLineLength = 1024;  // longer lines are skipped
constexpr std::size_t kMaxFileSize = 256 * 1024;
constexpr std::string_view kServerOption = "option dhcp-server-identifier ";

struct Lease {
    std::filesystem::file_time_type written;
    std::string server;
};

// The lines of `text` of at most kMaxLineLength, each without its end and outer blanks.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        // Without a newline find gives npos, which min turns into the rest of the text; the min
        // two lines below then stops the removal at the end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // The length is taken before trimming, so blanks count towards the limit.
        if (line.size() > kMaxLineLength) {
            continue;
        }
        const std::size_t first = line.find_first_not_of(" \t\r");
        const std::size_t last = line.find_last_not_of(" \t\r");
        visit(first == std::string_view::npos ? std::string_view{}
                                              : line.substr(first, last - first + 1));
    }
}

std::optional<std::string> DottedAddress(std::string_view text) {
    const std::optional<std::uint32_t> address = locator::ParseIPv4(text);
    return address ? std::optional(locator::IPv4Text(*address)) : std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Reads at most kMaxFileSize bytes; what follows is ignored. A shorter file makes read fail, but
// gcount still tells how much arrived, and a file that did not open gives empty text.
std::string ReadBounded(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxFileSize, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::vector<std::filesystem::path> DefaultLeaseFolders() {
    return {"/run/systemd/netif/leases",
            "/var/lib/NetworkManager",
            "/var/lib/dhcp",
            "/var/lib/dhclient"};
}

std::optional<std::string> ServerOfKeyValueLease(std::string_view text) {
    std::optional<std::string> server;
    ForEachLine(text, [&](std::string_view line) {
        constexpr std::string_view kKey = "SERVER_ADDRESS=";
        if (line.substr(0, kKey.size()) == kKey) {
            // A later line replaces an earlier one, even when its own value is malformed and so
            // leaves none.
            server = DottedAddress(line.substr(kKey.size()));
        }
    });
    return server;
}

// Walks the text as a small state machine. Interface and server are collected inside a block and
// judged only at its closing brace, so their order within the block does not matter and a block
// cut off by the read limit is ignored.
std::optional<std::string> ServerOfDhclientLeases(std::string_view text,
                                                  std::string_view interfaceName) {
    std::optional<std::string> server;
    bool inLease = false;
    std::string interface;
    std::optional<std::string> candidate;
    ForEachLine(text, [&](std::string_view line) {
        if (line == "lease {") {
            inLease = true;
            interface.clear();
            candidate.reset();
        } else if (inLease && line == "}") {
            inLease = false;
            if (interface == interfaceName && candidate) {
                // Later blocks overwrite earlier ones, while a block without a usable server
                // leaves the previous answer in place.
                server = candidate;
            }
        } else if (inLease && line.substr(0, 10) == "interface " && EndsWith(line, "\";")) {
            // Drops the 10 characters of the keyword and the closing quote and semicolon:
            // `interface "eth0";` has 17 characters, so 5 remain, `"eth0`, and the opening quote
            // goes next. The two tests above ensure at least 12 characters, so the subtraction
            // cannot wrap.
            const std::string_view quoted = line.substr(10, line.size() - 12);
            if (quoted.size() >= 1 && quoted.front() == '"') {
                interface = quoted.substr(1);
            }
        } else if (inLease && line.substr(0, kServerOption.size()) == kServerOption &&
                   EndsWith(line, ";")) {
            candidate = DottedAddress(
                line.substr(kServerOption.size(), line.size() - kServerOption.size() - 1));
        }
    });
    return server;
}

DhcpServerSource::DhcpServerSource(std::vector<std::filesystem::path> folders)
    : m_folders(std::move(folders)) {}

std::string DhcpServerSource::ServerOf(const std::string& interfaceName, int interfaceIndex) const {
    std::optional<Lease> newest;
    const std::string byIndex = std::to_string(interfaceIndex);
    // The leading dash keeps eth0 from matching a file that ends in "-veth0.lease".
    const std::string byName = "-" + interfaceName + ".lease";
    for (const std::filesystem::path& folder : m_folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // A dhclient file is opened whatever interface its name mentions, since the blocks
            // inside name theirs.
            const bool dhclient = name.rfind("dhclient", 0) == 0;
            if (!entry.is_regular_file(ec) ||
                (!dhclient && name != byIndex && !EndsWith(name, byName))) {
                continue;
            }
            const std::string text = ReadBounded(entry.path());
            const std::optional<std::string> server =
                dhclient ? ServerOfDhclientLeases(text, interfaceName)
                         : ServerOfKeyValueLease(text);
            const auto written = entry.last_write_time(ec);
            // Equal times keep the file found first. If the time cannot be read, last_write_time
            // gives the smallest value, so that lease can fill an empty place but never replaces
            // another.
            if (server && (!newest || written > newest->written)) {
                newest = Lease{written, *server};
            }
        }
    }
    return newest ? newest->server : std::string();
}

}  // namespace net
