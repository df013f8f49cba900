// gstatesvc/testpeers/omni_peer.cpp
#include "gstatesvc/testpeers/omni_peer.h"

#include <chrono>
#include <sstream>
#include <mutex>
#include <thread>
#include <vector>

namespace gstatetest {
namespace {

// Writes each item as its six fields in declaration order, so two sequences log the same text only
// if every field and the item order agree. An empty sequence gives "[]"; later items are set off
// by a space, as in "[{1,0,0,16,0,0} {2,0,16,8,0,0}]".
std::string items_text(const ModalItemSeq& s) {
    std::ostringstream out;
    out << "[";
    for (CORBA::ULong i = 0; i < s.length(); ++i) {
        const ModalItem& m = s[i];
        out << (i ? " {" : "{") << m.id << "," << m.attr << "," << m.offset << "," << m.size << ","
            << m.registrationWord << "," << m.sendWord << "}";
    }
    out << "]";
    return out.str();
}

std::string octets_text(const OctetSeq& s) {
    std::ostringstream out;
    out << "<";
    // The cast to int matters: an octet streamed as it is would come out as a character. Bytes 1
    // and 255 give "<1 255>".
    for (CORBA::ULong i = 0; i < s.length(); ++i) out << (i ? " " : "") << int(s[i]);
    out << ">";
    return out.str();
}

// Nothing is escaped, so a quote inside the text is logged as it stands. The pointer must not be
// null, because it goes straight into a std::string.
std::string quoted(const char* s) { return std::string("\"") + s + "\""; }

// Forwards every call to a fixed reference.
class Forwarding : public PortableServer::ServantLocator {
public:
    // The _var member releases its reference when destroyed, so it needs a count of its own; the
    // caller keeps the one it passed in.
    explicit Forwarding(CORBA::Object_ptr target) : m_target(CORBA::Object::_duplicate(target)) {}
    // Never returns a servant: both paths throw ForwardRequest, which the ORB answers with a
    // forward instead of running an operation.
    PortableServer::Servant preinvoke(const PortableServer::ObjectId&, PortableServer::POA_ptr poa, const char*,
                                      PortableServer::ServantLocator::Cookie&) override {
        // A nil target selects the self-forwarding case. A client that follows it arrives here
        // again and gets the same answer, which makes an endless chain.
        if (CORBA::is_nil(m_target)) throw PortableServer::ForwardRequest(m_self);
        throw PortableServer::ForwardRequest(m_target);
        (void)poa;
    }
    // Must exist because the base declares it pure virtual, but it has nothing to release, since
    // preinvoke hands out neither a servant nor a cookie.
    void postinvoke(const PortableServer::ObjectId&, PortableServer::POA_ptr, const char*,
                    PortableServer::ServantLocator::Cookie, PortableServer::Servant) override {}
    CORBA::Object_var m_target;
    // Set by OmniPeer::Forwarder after construction, once the POA has made the reference. It must
    // be in place before the first request if m_target is nil.
    CORBA::Object_var m_self;
};

}  // namespace

CORBA::Long OmniModalServant::modalFirstRegist(const char* name, CORBA::Long itemCount, CORBA::Long areaSize,
                                               CORBA::Short aliveCount, const ModalItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalFirstRegist(" + quoted(name) + "," + std::to_string(itemCount) + "," + std::to_string(areaSize) +
              "," + std::to_string(aliveCount) + "," + items_text(items) + "," + octets_text(data) + ")");
    // The sum depends on two arguments, so the caller can tell from the result that both arrived:
    // 3 items and 4096 bytes give 4099.
    return itemCount + areaSize;
}

CORBA::Long OmniModalServant::modalFirstRegist1(CORBA::Long tag, CORBA::Long itemCount, CORBA::Long areaSize,
                                                CORBA::Short aliveCount, const ModalItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalFirstRegist1(" + std::to_string(tag) + "," + std::to_string(itemCount) + "," +
              std::to_string(areaSize) + "," + std::to_string(aliveCount) + "," + items_text(items) + "," +
              octets_text(data) + ")");
    return itemCount + areaSize;
}

CORBA::Long OmniModalServant::modalGetConfig(CORBA::Long itemCount, CORBA::Long reserved, CORBA::Short aliveCount,
                                             CORBA::Long& grantedCount, CORBA::Long& areaSize) {
    m_log.Add("modalGetConfig(" + std::to_string(itemCount) + "," + std::to_string(reserved) + "," +
              std::to_string(aliveCount) + ")");
    // The grant is capped at 512: a request for 600 gets 512, a request for 7 gets 7.
    grantedCount = itemCount > 512 ? 512 : itemCount;
    areaSize = 4096;
    return 0;
}

void OmniModalServant::modalNormalRegist(const char* name, const ModalItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalNormalRegist(" + quoted(name) + "," + items_text(items) + "," + octets_text(data) + ")");
}
void OmniModalServant::modalNormalRegist1(CORBA::Long tag, const ModalItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalNormalRegist1(" + std::to_string(tag) + "," + items_text(items) + "," + octets_text(data) + ")");
}
// Bulk items are logged only as a count, such as "#2", while the data octets are written in full.
// A comparison of logs therefore does not see a difference inside an item.
void OmniModalServant::modalBulkSend(const char* name, const char* label, const BulkItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalBulkSend(" + quoted(name) + "," + quoted(label) + ",#" + std::to_string(items.length()) + "," +
              octets_text(data) + ")");
}
void OmniModalServant::modalBulkSend1(CORBA::Long tag, const char* label, const BulkItemSeq& items, const OctetSeq& data) {
    m_log.Add("modalBulkSend1(" + std::to_string(tag) + "," + quoted(label) + ",#" + std::to_string(items.length()) +
              "," + octets_text(data) + ")");
}
void OmniModalServant::modalBulkSend2(CORBA::Long tag, const char* label, const BulkItem2Seq& items, const OctetSeq& data) {
    m_log.Add("modalBulkSend2(" + std::to_string(tag) + "," + quoted(label) + ",#" + std::to_string(items.length()) +
              "," + octets_text(data) + ")");
}
void OmniModalServant::modalAreaFree(const char* name, const ItemIdSeq& ids) {
    m_log.Add("modalAreaFree(" + quoted(name) + ",#" + std::to_string(ids.length()) + ")");
}
void OmniModalServant::modalAreaFree1(CORBA::Long tag, const ItemIdSeq& ids) {
    m_log.Add("modalAreaFree1(" + std::to_string(tag) + ",#" + std::to_string(ids.length()) + ")");
}

// The mode picks the outcome: a user exception, a system exception, a delayed reply or a plain
// echo. The call is logged first, so calls that throw are recorded too.
CORBA::Long OmniModalServant::pcShutdown(CORBA::Long mode) {
    m_log.Add("pcShutdown(" + std::to_string(mode) + ")");
    if (mode == kModeRefuse) throw ncModalException(10);
    if (mode == kModeSystemFailure) throw CORBA::NO_PERMISSION(7, CORBA::COMPLETED_NO);
    // The mode is also the delay in milliseconds, so the caller chooses how long the reply is held
    // back.
    if (mode >= kModeSlowFrom) std::this_thread::sleep_for(std::chrono::milliseconds(mode));
    return mode;
}

OmniPeer& OmniPeer::Instance() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static OmniPeer peer;
    return peer;
}

OmniPeer::OmniPeer() {
    // The table ends with a null pair, which ORB_init needs to find its end. The endpoint has no
    // port after the last colon, so a free one is chosen. The last two settings make concurrent
    // calls from this ORB to one server share a single connection.
    const char* options[][2] = {{"endPoint", "giop:tcp:127.0.0.1:"},
                                {"inConScanPeriod", "1"},
                                {"scanGranularity", "1"},
                                {"maxGIOPConnectionPerServer", "1"},
                                {"oneCallPerConnection", "0"},
                                {nullptr, nullptr}};
    int argc = 0;
    m_orb = CORBA::ORB_init(argc, nullptr, "omniORB4", options);
    CORBA::Object_var root = m_orb->resolve_initial_references("RootPOA");
    m_root = PortableServer::POA::_narrow(root);
    PortableServer::POAManager_var manager = m_root->the_POAManager();
    // A POA manager starts in the holding state, where requests wait; without this call no servant
    // would ever answer.
    manager->activate();
}

std::string OmniPeer::Serve(OmniModalServant* servant) {
    // The root POA assigns the id and allows a servant only one activation, so passing the same
    // servant twice raises an exception.
    PortableServer::ObjectId_var id = m_root->activate_object(servant);
    CORBA::Object_var ref = m_root->id_to_reference(id.in());
    CORBA::String_var text = m_orb->object_to_string(ref);
    return text.in();
}

std::string OmniPeer::Forwarder(const std::string& target) {
    // One locator per forwarder: a POA of its own for each.
    static int count = 0;
    CORBA::PolicyList policies;
    policies.length(2);
    // USE_SERVANT_MANAGER together with NON_RETAIN makes the POA ask a ServantLocator on every
    // request. With RETAIN it would expect an activator instead.
    policies[0] = m_root->create_request_processing_policy(PortableServer::USE_SERVANT_MANAGER);
    policies[1] = m_root->create_servant_retention_policy(PortableServer::NON_RETAIN);
    // The root's manager is already active, so a POA created under it takes requests at once.
    PortableServer::POAManager_var manager = m_root->the_POAManager();
    PortableServer::POA_var poa =
        m_root->create_POA(("forwarding" + std::to_string(++count)).c_str(), manager, policies);
    CORBA::Object_var to = target.empty() ? CORBA::Object::_nil() : m_orb->string_to_object(target.c_str());
    auto* locator = new Forwarding(to);
    poa->set_servant_manager(locator);
    // Makes a reference without activating any object; the locator handles whatever arrives for
    // it.
    CORBA::Object_var self = poa->create_reference("IDL:ncModal:1.0");
    // Both self and m_self release on destruction, so each needs its own count.
    locator->m_self = CORBA::Object::_duplicate(self);
    CORBA::String_var text = m_orb->object_to_string(self);
    return text.in();
}

}  // namespace gstatetest
