// gstatesvc/sender_filter.h
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace gstatesvc {

// Who may talk to the service: the programs of this PC (loopback and the
// PC's own addresses) and the NCs the configuration names. The service
// listens on every local address so that the NCs on the machine network can
// reach it; everyone else is turned away at the accept, and each refused
// address is logged once.
class SenderFilter {
public:
    // ncs: the machines' names in kezcfg.ini, dotted addresses (each part
    // decimal) or host names, which are resolved here, once; a name that is
    // neither is logged as ignored.
    explicit SenderFilter(const std::vector<std::string>& ncs);

    // True when the peer may be served; logs a refused peer the first time.
    bool Accept(const std::string& peer);

private:
    std::set<std::string> m_ncs;
    std::mutex m_lock;
    std::set<std::string> m_refused;   // already logged
};

}  // namespace gstatesvc
