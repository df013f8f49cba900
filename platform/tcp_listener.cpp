// platform/tcp_listener.cpp
#include "platform/tcp_listener.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace platform::net {
namespace {

// The state column of a listening socket in the tables.
constexpr unsigned kStateListen = 0x0A;
constexpr std::size_t kIpv4Digits = 8;
constexpr std::size_t kIpv6Digits = 32;
constexpr std::size_t kWordDigits = 8;

// One listening socket of a table: its address as the table writes it (the
// address's 32-bit words in this computer's byte order, in hexadecimal), its
// port and its owner.
struct Row {
    std::string address;
    unsigned port = 0;
    unsigned uid = 0;
};

// The address words as the tables write them: each word of the address in
// network order, read as a number of this computer.
std::string TableWords(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        char digits[kWordDigits + 1];
        std::snprintf(digits, sizeof digits, "%08X", word);
        text += digits;
    }
    return text;
}

// Calls take(row) for each listening socket of the table; false when the
// table cannot be read.
template <class Take>
bool ForEachListener(const char* table, Take take) {
    std::ifstream in(table);
    if (!in) return false;
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        char address[kIpv6Digits + 1] = {};
        unsigned port = 0, state = 0, uid = 0;
        // "sl: local rem st tx:rx tr:when retransmits uid ..."
        if (std::sscanf(line.c_str(), " %*u: %32[0-9A-Fa-f]:%x %*[0-9A-Fa-f]:%*x %x %*x:%*x %*x:%*x %*x %u", address,
                        &port, &state, &uid) != 4) {
            continue;
        }
        if (state != kStateListen) continue;
        Row row{address, port, uid};
        for (char& c : row.address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        take(row);
    }
    return true;
}

}  // namespace

TcpListener FindTcpListener(const std::uint8_t (&address)[4], std::uint16_t port) {
    const std::string exact4 = TableWords(address, 4);
    const std::string any4(kIpv4Digits, '0');
    // ::ffff:a.b.c.d, an IPv6 socket bound to the IPv4 address.
    std::uint8_t mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    std::memcpy(mapped + 12, address, 4);
    const std::string exact6 = TableWords(mapped, sizeof mapped);
    const std::string any6(kIpv6Digits, '0');

    std::optional<unsigned> exact, any_v4, any_v6;
    const bool read4 = ForEachListener("/proc/net/tcp", [&](const Row& row) {
        if (row.port != port) return;
        if (row.address == exact4 && !exact) exact = row.uid;
        if (row.address == any4 && !any_v4) any_v4 = row.uid;
    });
    // A system without IPv6 has no such table, and no IPv6 listener.
    ForEachListener("/proc/net/tcp6", [&](const Row& row) {
        if (row.port != port) return;
        if (row.address == exact6 && !exact) exact = row.uid;
        if (row.address == any6 && !any_v6) any_v6 = row.uid;
    });
    if (!read4) return {TcpListener::Found::Unknown, 0};
    for (const auto& candidate : {exact, any_v4, any_v6}) {
        if (candidate) return {TcpListener::Found::Listening, *candidate};
    }
    return {};
}

bool ListenerIsOwn(const std::uint8_t (&address)[4], std::uint16_t port) {
    const TcpListener listener = FindTcpListener(address, port);
    return listener.found == TcpListener::Found::Listening && listener.uid == ::geteuid();
}

}  // namespace platform::net
