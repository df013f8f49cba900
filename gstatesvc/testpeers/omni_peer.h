// gstatesvc/testpeers/omni_peer.h
#pragma once
// The independent peer for interoperability tests: an omniORB ORB in this
// process, serving ncModal and calling it. Test tree only.
#include "gstatesvc/testpeers/call_log.h"
#include "ncModal.hh"

#include <string>

namespace gstatetest {

class OmniModalServant : public POA_ncModal {
public:
    CORBA::Long modalFirstRegist(const char* name, CORBA::Long itemCount, CORBA::Long areaSize, CORBA::Short aliveCount,
                                 const ModalItemSeq& items, const OctetSeq& data) override;
    CORBA::Long modalFirstRegist1(CORBA::Long tag, CORBA::Long itemCount, CORBA::Long areaSize, CORBA::Short aliveCount,
                                  const ModalItemSeq& items, const OctetSeq& data) override;
    CORBA::Long modalGetConfig(CORBA::Long itemCount, CORBA::Long reserved, CORBA::Short aliveCount,
                               CORBA::Long& grantedCount, CORBA::Long& areaSize) override;
    void modalNormalRegist(const char* name, const ModalItemSeq& items, const OctetSeq& data) override;
    void modalNormalRegist1(CORBA::Long tag, const ModalItemSeq& items, const OctetSeq& data) override;
    void modalBulkSend(const char* name, const char* label, const BulkItemSeq& items, const OctetSeq& data) override;
    void modalBulkSend1(CORBA::Long tag, const char* label, const BulkItemSeq& items, const OctetSeq& data) override;
    void modalBulkSend2(CORBA::Long tag, const char* label, const BulkItem2Seq& items, const OctetSeq& data) override;
    void modalAreaFree(const char* name, const ItemIdSeq& ids) override;
    void modalAreaFree1(CORBA::Long tag, const ItemIdSeq& ids) override;
    CORBA::Long pcShutdown(CORBA::Long mode) override;

    CallLog m_log;
};

// One ORB per process, started on first use, listening on 127.0.0.1 only.
// Idle incoming connections are closed after about a second, so tests can
// see the ORB's CloseConnection.
class OmniPeer {
public:
    static OmniPeer& Instance();
    CORBA::ORB_ptr Orb() { return m_orb.in(); }
    // A new servant's stringified reference (the servant stays for the process).
    std::string Serve(OmniModalServant* servant);
    // A reference whose every call is answered with LOCATION_FORWARD to target
    // (to itself when target is empty).
    std::string Forwarder(const std::string& target);

private:
    OmniPeer();
    CORBA::ORB_var m_orb;
    PortableServer::POA_var m_root;
};

}  // namespace gstatetest
