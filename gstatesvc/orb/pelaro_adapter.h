// gstatesvc/orb/pelaro_adapter.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_object_ref.h"
#include "gstatesvc/orb/pelaro_object_table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class PelaroEnv;
class PelaroServer;

// "IDL:omg.org/CosNaming/NamingContext:1.0": the only object that may take slot 0.
GSTATEORB_API extern const char* const kNamingContextId;

// The object adapter: 5,000 slots of servants, addressed by object key, and
// the server that carries requests to them.
class GSTATEORB_API PelaroAdapter : public PelaroObjectTable {
public:
    PelaroAdapter();
    ~PelaroAdapter() override;
    PelaroAdapter(const PelaroAdapter&) = delete;
    PelaroAdapter& operator=(const PelaroAdapter&) = delete;

    // Gives the servant the next free slot and its reference; a nil
    // reference with the exception in env when none can be made.
    PelaroObjectRef ActivateObject(PelaroServant* servant, const char* repository_id, PelaroEnv& env);
    void DeactivateObject(PelaroServant* servant);
    PelaroServant* FindObject(int slot) override;
    PelaroObjectRef ReferenceOf(int slot) override;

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
