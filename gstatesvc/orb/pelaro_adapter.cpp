// gstatesvc/orb/pelaro_adapter.cpp
#include "gstatesvc/orb/pelaro_adapter.h"

#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <atomic>
#include <cstring>

// Maps slot numbers to servants and makes the object references that lead clients to them.
// Activation picks a free slot, builds a reference from the server's endpoint and the slot's key,
// and stores both in the servant. Lookups by slot then find the servant or its reference. One
// mutex guards the table, while the process-wide adapter pointer is a separate atomic.
const char* const kNamingContextId = "IDL:omg.org/CosNaming/NamingContext:1.0";

namespace {
std::atomic<PelaroAdapter*> g_pAdapter{nullptr};
}

PelaroServant::~PelaroServant() = default;
PelaroObjectTable::~PelaroObjectTable() = default;

PelaroAdapter::PelaroAdapter() : m_pServer(std::make_unique<PelaroServer>(*this)) {}

PelaroAdapter::~PelaroAdapter() {
    // m_pServer is declared first and would otherwise be destroyed last, after the mutex and the
    // table.
    m_pServer.reset();   // workers end before the slots go
    PelaroAdapter* self = this;
    // Clears the global pointer only if it still names this adapter, so another one set meanwhile
    // stays in place.
    g_pAdapter.compare_exchange_strong(self, nullptr);
}

PelaroAdapter* PelaroAdapter::Instance() { return g_pAdapter.load(); }
void PelaroAdapter::SetInstance(PelaroAdapter* adapter) { g_pAdapter.store(adapter); }

PelaroObjectRef PelaroAdapter::ActivateObject(PelaroServant* servant, const char* repository_id,
                                              PelaroEnv& env) {
    std::lock_guard<std::mutex> lock(m_lock);
    int slot = -1;
    // Bounded: with every slot taken there is no key to give.
    for (int tries = 0; tries < kObjectSlots; ++tries) {
        // The counter moves on with every try, so the first activation tries slot 1 and the next
        // slot 2. A freed slot is not handed out again at once.
        ++m_nCounter;
        if (m_slots[m_nCounter % kObjectSlots] == nullptr) {
            slot = static_cast<int>(m_nCounter % kObjectSlots);
            break;
        }
    }
    if (repository_id != nullptr && std::strcmp(repository_id, kNamingContextId) == 0 && m_slots[0] == nullptr) {
        slot = 0;
    }
    if (slot < 0) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorObjectKey, COMPLETED_MAYBE);
        return {};
    }
    const PelaroEndpoint endpoint = m_pServer->Endpoint();
    try {
        // This step can run out of memory, so it comes before the table is changed; a failed
        // activation leaves no slot taken.
        servant->m_ref = PelaroObjectRef(repository_id != nullptr ? repository_id : "", endpoint.m_sHost,
                                         static_cast<std::uint16_t>(endpoint.m_nPort),
                                         pelaro::slot_key(static_cast<std::uint32_t>(slot)));
    } catch (const std::bad_alloc&) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorObjectReference, COMPLETED_MAYBE);
        return {};
    }
    servant->m_nSlot = slot;
    m_slots[static_cast<std::size_t>(slot)] = servant;
    return servant->m_ref;
}

void PelaroAdapter::DeactivateObject(PelaroServant* servant) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Compares the pointer as well, so a servant can only clear a slot that is really its own.
    if (servant->m_nSlot >= 0 && m_slots[static_cast<std::size_t>(servant->m_nSlot)] == servant) {
        m_slots[static_cast<std::size_t>(servant->m_nSlot)] = nullptr;
    }
    // With -1 stored, deactivating the same servant again does nothing.
    servant->m_nSlot = -1;
}

PelaroServant* PelaroAdapter::FindObject(int slot) {
    if (slot < 0 || slot >= kObjectSlots) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slots[static_cast<std::size_t>(slot)];
}

// Copies the reference under the lock; an empty or out-of-range slot gives a nil one.
PelaroObjectRef PelaroAdapter::ReferenceOf(int slot) {
    if (slot < 0 || slot >= kObjectSlots) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const PelaroServant* servant = m_slots[static_cast<std::size_t>(slot)];
    return servant != nullptr ? servant->m_ref : PelaroObjectRef{};
}
