// gstatesvc/sender_filter.cpp
#include "gstatesvc/sender_filter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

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

// The dotted form the peer's address is given in; empty for no address.
std::string canonical(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return {};
    char out[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address, out, sizeof out) != nullptr ? out : std::string();
}

}  // namespace

SenderFilter::SenderFilter(const std::vector<std::string>& ncs) {
    for (const std::string& nc : ncs) {
        const std::string address = canonical(nc);
        if (!address.empty()) m_ncs.insert(address);
    }
}

bool SenderFilter::Accept(const std::string& peer) {
    if (is_loopback(peer) || m_ncs.count(peer) != 0) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_refused.insert(peer).second) {
        log_line("refused a connection from " + (peer.empty() ? std::string("an unknown address") : peer) +
                     ": neither this PC nor an NC of kezcfg.ini",
                 false);
    }
    return false;
}

}  // namespace gstatesvc
