// gstatesvc/orb/pelaro_exception.cpp
#include "gstatesvc/orb/pelaro_exception.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"

#include <cstring>
#include <new>

// Gives each exception class its repository id and converts between kinds, ids and objects. The
// macro list in the header drives the definitions and the lookups, so a name added there reaches
// them all. Exceptions come into being in make_system_exception, which PelaroEnv::RaiseSystem
// calls; PelaroRaiseSystemException takes the opposite way to Write, turning received fields back
// into a stored exception.
PelaroException::~PelaroException() = default;

void PelaroSystemException::Write(PelaroBuffer& buffer, PelaroEnv& env) const {
    buffer.WriteULong(m_nMinor);
    buffer.WriteULong(m_nCompleted);
    if (buffer.WriteFailed()) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorWriteGrow, COMPLETED_MAYBE);
    }
}

const char* const ncmodal::ncModalException::kRepositoryId = "IDL:ncModalException:1.0";
const char* ncmodal::ncModalException::RepositoryId() const { return kRepositoryId; }

// The name is pasted into both class and id: MARSHAL gives Pelaro_MARSHAL and
// "IDL:omg.org/CORBA/MARSHAL:1.0".
#define PELARO_DEFINE_SYSTEM_EXCEPTION(name)                                               \
    const char* const Pelaro_##name::kRepositoryId = "IDL:omg.org/CORBA/" #name ":1.0";   \
    const char* Pelaro_##name::RepositoryId() const { return kRepositoryId; }
PELARO_SYSTEM_EXCEPTIONS(PELARO_DEFINE_SYSTEM_EXCEPTION)
#undef PELARO_DEFINE_SYSTEM_EXCEPTION

namespace {

// Reporting a lack of memory must not need memory.
class PremadeNoMemory final : public Pelaro_NO_MEMORY {
public:
    PremadeNoMemory() : Pelaro_NO_MEMORY(pelaro::kMinorStub, COMPLETED_MAYBE) {}
    // Tells PelaroExceptionDeleter to leave this object alone; it has static storage, so deleting
    // it would be undefined.
    bool IsPremade() const override { return true; }
};

PremadeNoMemory& premade_no_memory() {
    static PremadeNoMemory instance;
    return instance;
}

// Made at program start, as the design asks, not at the first shortage.
[[maybe_unused]] const bool g_bPremadeReady = (premade_no_memory(), true);

}  // namespace

namespace pelaro {

bool is_system_exception_id(const char* repository_id) {
    // Compares the 17 prefix characters without the closing zero, so whatever follows them is
    // accepted. A null id is not a system exception.
    return repository_id != nullptr &&
           std::strncmp(repository_id, kSystemExceptionPrefix, sizeof kSystemExceptionPrefix - 1) == 0;
}

const char* system_exception_id(PelaroSystemKind kind) {
    switch (kind) {
#define PELARO_ID_CASE(name)        \
    case PelaroSystemKind::name:    \
        return Pelaro_##name::kRepositoryId;
        PELARO_SYSTEM_EXCEPTIONS(PELARO_ID_CASE)
#undef PELARO_ID_CASE
    }
    return Pelaro_UNKNOWN::kRepositoryId;
}

PelaroSystemException* make_system_exception(PelaroSystemKind kind, std::uint32_t minor,
                                             std::uint32_t completed) {
    // The switch below also expands a NO_MEMORY case, but this branch returns first, so that kind
    // is never allocated.
    if (kind == PelaroSystemKind::NO_MEMORY) {
        PremadeNoMemory& shared = premade_no_memory();
        shared.m_nMinor = minor;
        shared.m_nCompleted = completed;
        return &shared;
    }
    switch (kind) {
#define PELARO_MAKE_CASE(name)       \
    case PelaroSystemKind::name:     \
        return new (std::nothrow) Pelaro_##name(minor, completed);
        PELARO_SYSTEM_EXCEPTIONS(PELARO_MAKE_CASE)
#undef PELARO_MAKE_CASE
    }
    // Reached only by a value outside the enum, since each listed kind returns above.
    return nullptr;
}

}  // namespace pelaro

void PelaroRaiseSystemException(PelaroBuffer& buffer, const char* repository_id, PelaroEnv& env) {
    std::uint32_t minor = 0;
    std::uint32_t completed = 0;
    // Same order as PelaroSystemException::Write: minor first, then completion. If either is
    // missing, MARSHAL is stored in place of the exception that was sent.
    if (!buffer.ReadULong(minor) || !buffer.ReadULong(completed)) {
        env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorReadValue, COMPLETED_MAYBE);
        return;
    }
    // strcmp must not get a null pointer; the empty text matches no id and so ends as UNKNOWN.
    const char* id = repository_id != nullptr ? repository_id : "";
#define PELARO_MATCH(name)                                           \
    if (std::strcmp(id, Pelaro_##name::kRepositoryId) == 0) {        \
        env.RaiseSystem(PelaroSystemKind::name, minor, completed);   \
        return;                                                      \
    }
    PELARO_SYSTEM_EXCEPTIONS(PELARO_MATCH)
#undef PELARO_MATCH
    // An id from a newer or foreign exception set: storing nothing would
    // make the failed call look like a success.
    env.RaiseSystem(PelaroSystemKind::UNKNOWN, minor, completed);
}
