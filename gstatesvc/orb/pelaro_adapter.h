// gstatesvc/orb/pelaro_adapter.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_object_ref.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class PelaroBuffer;
class PelaroEnv;
class PelaroServer;

// What the adapter holds in a slot: an object whose skeleton reads a
// request's arguments, calls the implementation and writes the reply
// (status and body) after the reply header. reply is nullptr for a request
// that expects no response.
class GSTATEORB_API PelaroServant {
public:
    virtual ~PelaroServant();
    virtual void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                          PelaroEnv& env) = 0;

    PelaroObjectRef m_ref;   // given at activation
    int m_nSlot = -1;
};

// "IDL:omg.org/CosNaming/NamingContext:1.0": the only object that may take slot 0.
GSTATEORB_API extern const char* const kNamingContextId;

// The object adapter: 5,000 slots of servants, addressed by object key.
class GSTATEORB_API PelaroAdapter {
public:
    PelaroAdapter();
    ~PelaroAdapter();
    PelaroAdapter(const PelaroAdapter&) = delete;
    PelaroAdapter& operator=(const PelaroAdapter&) = delete;

    // Gives the servant the next free slot and its reference; a nil
    // reference with the exception in env when none can be made.
    PelaroObjectRef ActivateObject(PelaroServant* servant, const char* repository_id, PelaroEnv& env);
    void DeactivateObject(PelaroServant* servant);
    PelaroServant* FindObject(int slot);
    // The reference of the object in the slot (nil when empty).
    PelaroObjectRef ReferenceOf(int slot);

    PelaroServer& Server() { return *m_pServer; }
    // The adapter made by PelaroOrb::InitAdapter, or nullptr.
    static PelaroAdapter* Instance();
    static void SetInstance(PelaroAdapter* adapter);

private:
    std::unique_ptr<PelaroServer> m_pServer;
    std::uint32_t m_nCounter = 0;
    std::array<PelaroServant*, kObjectSlots> m_slots{};
    std::mutex m_lock;
};
