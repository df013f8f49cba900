// gstatesvc/nc_modal_skeleton.cpp
#include "gstatesvc/nc_modal_skeleton.h"

#include <new>

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_exception.h"

namespace ncmodal {

// Turns ncModal requests into calls of the implementation and its outcome into a reply. Dispatch
// looks the operation name up in a table filled by the constructor and runs the routine found
// there. That routine reads its arguments through an ArgReader, asks once whether all the reads
// succeeded, calls the virtual method and, for a two-way call, ends in finish_reply. The write
// functions put sequences into a buffer in the field order the ArgReader reads them, so the two
// sides must be changed together.
constexpr std::uint32_t kNoException = 0;
constexpr std::uint32_t kUserException = 1;

// The element count goes first, also for an empty list, and then the fields in the order of
// ArgReader::ModalItems.
void write(PelaroBuffer& out, const ModalItemSeq& items) {
    out.WriteULong(static_cast<std::uint32_t>(items.size()));
    for (const auto& m : items) {
        out.WriteLong(m.id);
        out.WriteShort(m.attribute);
        out.WriteLong(m.offset);
        out.WriteLong(m.size);
        out.WriteLong(m.registrationWord);
        out.WriteULong(m.sendWord);
    }
}

void write(PelaroBuffer& out, const BulkItemSeq& items) {
    out.WriteULong(static_cast<std::uint32_t>(items.size()));
    for (const auto& b : items) {
        out.WriteLong(b.id);
        out.WriteLong(b.value);
    }
}

// Sequence and attribute are two unsigned shorts side by side, which fill one four-byte unit, so
// no padding arises before the offset.
void write(PelaroBuffer& out, const BulkItem2Seq& items) {
    out.WriteULong(static_cast<std::uint32_t>(items.size()));
    for (const auto& b : items) {
        out.WriteLong(b.id);
        out.WriteUShort(b.sequence);
        out.WriteUShort(b.attribute);
        out.WriteLong(b.offset);
        out.WriteLong(b.size);
        out.WriteLong(b.length);
        out.WriteLong(b.registrationWord);
        out.WriteULong(b.sendWord);
    }
}

void write(PelaroBuffer& out, const ItemIdSeq& ids) {
    out.WriteULong(static_cast<std::uint32_t>(ids.size()));
    for (auto id : ids) out.WriteLong(id);
}

// The value starts at 0 so that a failed read does not return an uninitialised number. The caller
// cannot tell that 0 from a real one and must ask Ok before using it.
std::int32_t ArgReader::Long() { std::int32_t v = 0; m_in.ReadLong(v); return v; }
std::int16_t ArgReader::Short() { std::int16_t v = 0; m_in.ReadShort(v); return v; }
std::string ArgReader::String() { std::string s; m_in.ReadString(s); return s; }

OctetSeq ArgReader::Octets() {
    OctetSeq data;
    // After an earlier failure the read position means nothing, so no octet count is taken from
    // there.
    if (!m_in.ReadFailed() && !m_bNoMemory) m_in.ReadOctetSeq(data);
    return data;
}

// Reads a count and then that many elements through the callback. The result is either the full
// list or an empty one, never a part; an empty list can thus also mean a failure, which Ok tells
// apart.
template <typename T, typename F> std::vector<T> ArgReader::Sequence(std::size_t min_size, F element) {
    std::vector<T> items;
    std::uint32_t count = 0;
    // min_size is the least room one element takes in the message. It lets a count too large for
    // the message be refused before memory is reserved: 1000 elements of 24 bytes would need 24000
    // bytes.
    if (m_in.ReadFailed() || m_bNoMemory || !m_in.ReadSequenceLength(count, min_size)) return items;
    try {
        items.resize(count);
    } catch (const std::bad_alloc&) {
        // The buffer knows nothing of this failure, since its own read of the count went well, so
        // the reader keeps a flag of its own.
        m_bNoMemory = true;
        return {};
    }
    for (auto& item : items) {
        element(item);
        // Stops at the first element that fails instead of running through the rest of the count.
        if (m_in.ReadFailed()) return {};
    }
    return items;
}

ModalItemSeq ArgReader::ModalItems() {
    // The 24 bytes are 4 for the id, 2 for the attribute, 2 of CDR padding before the next long,
    // and 16 for the four values after it.
    return Sequence<ModalItem>(24, [this](ModalItem& m) {
        m_in.ReadLong(m.id);
        m_in.ReadShort(m.attribute);
        m_in.ReadLong(m.offset);
        m_in.ReadLong(m.size);
        m_in.ReadLong(m.registrationWord);
        m_in.ReadULong(m.sendWord);
    });
}

BulkItemSeq ArgReader::BulkItems() {
    return Sequence<BulkItem>(8, [this](BulkItem& b) {
        m_in.ReadLong(b.id);
        m_in.ReadLong(b.value);
    });
}

BulkItem2Seq ArgReader::BulkItems2() {
    // The 28 bytes are 4 for the id, 2 + 2 for the two shorts and 20 for the five values after
    // them, with no padding.
    return Sequence<BulkItem2>(28, [this](BulkItem2& b) {
        m_in.ReadLong(b.id);
        m_in.ReadUShort(b.sequence);
        m_in.ReadUShort(b.attribute);
        m_in.ReadLong(b.offset);
        m_in.ReadLong(b.size);
        m_in.ReadLong(b.length);
        m_in.ReadLong(b.registrationWord);
        m_in.ReadULong(b.sendWord);
    });
}

ItemIdSeq ArgReader::Ids() {
    return Sequence<std::int32_t>(4, [this](std::int32_t& id) { m_in.ReadLong(id); });
}

bool ArgReader::Ok(PelaroEnv& env) const {
    // Lack of memory is tested first because it is then the earlier failure. Single values are
    // still read after it, from the wrong position, and may fail too; the other way round, a
    // failed read keeps Sequence from reserving anything.
    if (m_bNoMemory) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorReadValue, COMPLETED_MAYBE);
        return false;
    }
    if (m_in.ReadFailed()) {
        m_in.RaiseReadError(env);
        return false;
    }
    return true;
}

}  // namespace ncmodal

namespace {

// Writes the reply of a two-way call: the results, the interface's user
// exception, or nothing (a system exception stays for the broker to answer).
void finish_reply(PelaroBuffer* out, PelaroEnv& env, std::initializer_list<std::int32_t> results) {
    // Without a reply buffer, any exception stays in env.
    if (out == nullptr) return;
    if (!env.HasException()) {
        out->WriteULong(ncmodal::kNoException);
        for (auto r : results) out->WriteLong(r);
        return;
    }
    auto* user = dynamic_cast<ncmodal::ncModalException*>(env.Exception());
    if (user == nullptr) return;
    // The code is copied out before Clear, because the exception object must not be used after it.
    const std::uint32_t code = user->m_nCode;
    // The exception now travels in the reply body, so it must no longer be pending in env. For
    // code 1 the body is the status 1, the repository id, then 1.
    env.Clear();
    out->WriteULong(ncmodal::kUserException);
    out->WriteString(ncmodal::ncModalException::kRepositoryId);
    out->WriteULong(code);
}

}  // namespace

// The names are the operation names a request carries, so each must match exactly. They are
// entered before the activation, so the table is complete when the adapter gets the object.
NcModalSkeleton::NcModalSkeleton(PelaroAdapter* adapter, bool activate) {
    AddOperation("modalFirstRegist", &NcModalSkeleton::Dispatch_modalFirstRegist);
    AddOperation("modalFirstRegist1", &NcModalSkeleton::Dispatch_modalFirstRegist1);
    AddOperation("modalGetConfig", &NcModalSkeleton::Dispatch_modalGetConfig);
    AddOperation("modalNormalRegist", &NcModalSkeleton::Dispatch_modalNormalRegist);
    AddOperation("modalNormalRegist1", &NcModalSkeleton::Dispatch_modalNormalRegist1);
    AddOperation("modalBulkSend", &NcModalSkeleton::Dispatch_modalBulkSend);
    AddOperation("modalBulkSend1", &NcModalSkeleton::Dispatch_modalBulkSend1);
    AddOperation("modalBulkSend2", &NcModalSkeleton::Dispatch_modalBulkSend2);
    AddOperation("modalAreaFree", &NcModalSkeleton::Dispatch_modalAreaFree);
    AddOperation("modalAreaFree1", &NcModalSkeleton::Dispatch_modalAreaFree1);
    AddOperation("pcShutdown", &NcModalSkeleton::Dispatch_pcShutdown);
    if (activate && adapter != nullptr) {
        PelaroEnv env;
        adapter->ActivateObject(this, ncmodal::kInterfaceId, env);
        // The adapter is remembered only if the activation gave the object a reference. A failure
        // is not reported further, as env is local; it shows in the null m_pAdapter, and the
        // destructor then has nothing to undo.
        if (!m_ref.IsNil()) m_pAdapter = adapter;
    }
}

NcModalSkeleton::~NcModalSkeleton() {
    if (m_pAdapter != nullptr) m_pAdapter->DeactivateObject(this);
}

bool NcModalSkeleton::AddOperation(const char* name, Routine routine) {
    // emplace does not overwrite, so a name entered twice keeps its first routine.
    return m_operations.emplace(name, routine).second;
}

void NcModalSkeleton::Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                               PelaroEnv& env) {
    auto found = m_operations.find(operation);
    if (found == m_operations.end()) {
        // COMPLETED_NO tells the client that nothing was carried out.
        env.RaiseSystem(PelaroSystemKind::BAD_OPERATION, pelaro::kMinorBadOperation, COMPLETED_NO);
        return;
    }
    (this->*found->second)(request, reply, env);
}

// Each argument is read in a statement of its own, in message order; reads placed inside the call
// would run in an order C++ does not fix. When a read fails, the implementation is not called and
// the system exception stays in env.
void NcModalSkeleton::Dispatch_modalFirstRegist(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::string name = a.String();
    const std::int32_t count = a.Long();
    const std::int32_t size = a.Long();
    const std::int16_t alive = a.Short();
    const auto items = a.ModalItems();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    const std::int32_t result = modalFirstRegist(name, count, size, alive, items, data, env);
    finish_reply(out, env, {result});
}

void NcModalSkeleton::Dispatch_modalFirstRegist1(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t tag = a.Long();
    const std::int32_t count = a.Long();
    const std::int32_t size = a.Long();
    const std::int16_t alive = a.Short();
    const auto items = a.ModalItems();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    const std::int32_t result = modalFirstRegist1(tag, count, size, alive, items, data, env);
    finish_reply(out, env, {result});
}

void NcModalSkeleton::Dispatch_modalGetConfig(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t count = a.Long();
    const std::int32_t reserved = a.Long();
    const std::int16_t alive = a.Short();
    if (!a.Ok(env)) return;
    // These start at 0 because the implementation sets them only on success. After an exception
    // finish_reply sends that instead of the three values.
    std::int32_t granted = 0;
    std::int32_t area_size = 0;
    const std::int32_t result = modalGetConfig(count, reserved, alive, granted, area_size, env);
    finish_reply(out, env, {result, granted, area_size});
}

void NcModalSkeleton::Dispatch_modalNormalRegist(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::string name = a.String();
    const auto items = a.ModalItems();
    const auto data = a.Octets();
    // A read failure returns before the Clear below, so its exception stays in env; only what the
    // implementation raises is dropped.
    if (!a.Ok(env)) return;
    modalNormalRegist(name, items, data, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalNormalRegist1(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t tag = a.Long();
    const auto items = a.ModalItems();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    modalNormalRegist1(tag, items, data, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalBulkSend(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::string name = a.String();
    // The label must be read even if the implementation ignores it, since the items come after it
    // in the message.
    const std::string label = a.String();
    const auto items = a.BulkItems();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    modalBulkSend(name, label, items, data, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalBulkSend1(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t tag = a.Long();
    const std::string label = a.String();
    const auto items = a.BulkItems();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    modalBulkSend1(tag, label, items, data, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalBulkSend2(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t tag = a.Long();
    const std::string label = a.String();
    // The items have the longer BulkItem2 layout, so this operation and modalBulkSend1 cannot
    // share a reader.
    const auto items = a.BulkItems2();
    const auto data = a.Octets();
    if (!a.Ok(env)) return;
    modalBulkSend2(tag, label, items, data, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalAreaFree(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::string name = a.String();
    // The list of ids ends the request; no data block follows, unlike in the registrations and
    // sends.
    const auto ids = a.Ids();
    if (!a.Ok(env)) return;
    modalAreaFree(name, ids, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_modalAreaFree1(PelaroBuffer& in, PelaroBuffer*, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t tag = a.Long();
    const auto ids = a.Ids();
    if (!a.Ok(env)) return;
    modalAreaFree1(tag, ids, env);
    env.Clear();   // a oneway call reports nothing
}

void NcModalSkeleton::Dispatch_pcShutdown(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env) {
    ncmodal::ArgReader a(in);
    const std::int32_t mode = a.Long();
    if (!a.Ok(env)) return;
    // A refusal reaches the client as the user exception, not as the result -1, because
    // finish_reply writes results only when env is clear.
    const std::int32_t result = pcShutdown(mode, env);
    finish_reply(out, env, {result});
}
