// gstatesvc/sender_filter.cpp
#include "gstatesvc/sender_filter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>

#include "gstatesvc/device_table.h"
#include "gstatesvc/service_log.h"

namespace gstatesvc {
namespace {

constexpr std::uint32_t kLoopbackNet = 0x7F000000u;   // 127.0.0.0/8
constexpr std::uint32_t kLoopbackMask = 0xFF000000u;

bool is_loopback(const std::string& peer) {
    in_addr address{};
    return ::inet_pton(AF_INET, peer.c_str(), &address) == 1 &&
           (ntohl(address.s_addr) & kLoopbackMask) == kLoopbackNet;
}

std::string dotted(const in_addr& address) {
    char out[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address, out, sizeof out) != nullptr ? out : std::string();
}

// A name of digits and dots only names no host: it is an address or nothing.
bool digits_and_dots(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
}

// The address a name of digits and dots stands for, its four parts read as
// decimal whatever their leading zeros, as the machine table reads them (the
// resolver would take "010" for octal and "10.1.5" for 10.1.0.5); empty when
// it is not four parts of 0 to 255.
std::string decimal_address(const std::string& name) {
    constexpr int kParts = 4;
    constexpr int kLargestPart = 255;
    std::string address;
    int parts = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('.', start), name.size());
        if (end == start || parts == kParts) return {};
        int value = 0;
        for (std::size_t i = start; i < end && value <= kLargestPart; ++i) value = value * 10 + (name[i] - '0');
        if (value > kLargestPart) return {};
        address += (parts++ == 0 ? "" : ".") + std::to_string(value);
        start = end + 1;
    }
    return parts == kParts ? address : std::string();
}

// The addresses a host name stands for; none when it does not resolve.
std::vector<std::string> resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        addresses.push_back(dotted(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr));
    ::freeaddrinfo(found);
    return addresses;
}

// True when the peer is one of this PC's own addresses: a program of this PC
// that connects to the PC's address on the machine network comes from it.
// Looked up at each such connection, as the addresses may change.
bool is_own_address(const std::string& peer) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool own = false;
    for (const ifaddrs* i = list; i != nullptr && !own; i = i->ifa_next) {
        if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET)
            own = dotted(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr) == peer;
    }
    ::freeifaddrs(list);
    return own;
}

// True when the resolver would read the name as a numeric address, as it
// reads "0x0A.0.0.9" (hexadecimal) or "10.9" (a short form).
bool numeric_to_the_resolver(const std::string& name) {
    in_addr ignored{};
    return ::inet_aton(name.c_str(), &ignored) != 0;
}

void log_ignored(const std::string& nc, const std::string& why) {
    log_line("the NC \"" + nc + "\" of kezcfg.ini " + why + ": it is ignored, and its connections are refused", true);
}

}  // namespace

SenderFilter::SenderFilter(const std::vector<std::string>& ncs) {
    for (const std::string& nc : ncs) {
        // The device record and the name an NC's requests carry hold this
        // much: a longer name, cut, would name another NC.
        if (nc.size() >= kDeviceNameSize) {
            log_ignored(nc, "is longer than the " + std::to_string(kDeviceNameSize - 1) +
                                " characters a device's name may have");
            continue;
        }
        if (!digits_and_dots(nc) && numeric_to_the_resolver(nc)) {
            log_ignored(nc, "is an address with other than decimal digits");
            continue;
        }
        if (digits_and_dots(nc)) {
            if (const std::string address = decimal_address(nc); !address.empty()) {
                m_ncs.insert(address);
            } else {
                log_ignored(nc, "is not an address of four parts of 0 to 255");
            }
            continue;
        }
        const std::vector<std::string> addresses = resolve(nc);
        if (addresses.empty()) {
            log_ignored(nc, "is neither an address nor a host name that resolves");
        }
        m_ncs.insert(addresses.begin(), addresses.end());
    }
}

bool SenderFilter::Accept(const std::string& peer) {
    if (is_loopback(peer) || m_ncs.count(peer) != 0) return true;
    if (!peer.empty() && is_own_address(peer)) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_refused.insert(peer).second) {
        log_line("refused a connection from " + (peer.empty() ? std::string("an unknown address") : peer) +
                     ": neither this PC nor an NC of kezcfg.ini",
                 false);
    }
    return false;
}

}  // namespace gstatesvc
