// gstatesvc/nc_modal_stub.cpp
#include "gstatesvc/nc_modal_stub.h"

#include <functional>

#include "gstatesvc/nc_modal_skeleton.h"
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_exception.h"

namespace {

using Writer = std::function<void(PelaroBuffer&)>;
using ResultReader = std::function<void(PelaroBuffer&)>;

// Sends one call, follows forwards and turns the reply into results or an
// exception in env. read is null for a oneway call.
void call(PelaroObjectRef& target, const char* operation, const Writer& write, const ResultReader& read,
          PelaroEnv& env) {
    // Passing nullptr as read gives an empty function, and that alone marks the call as oneway.
    const bool two_way = static_cast<bool>(read);
    for (;;) {
        // Each pass builds a new request from target, so a forward marshals the arguments again.
        // write runs once per pass and must produce the same bytes each time.
        PelaroRequest request(target, operation, two_way);
        PelaroBuffer* args = request.Begin(env);
        if (args == nullptr) return;
        write(*args);
        // The buffer latches a failed write, so one check after all arguments is enough. Invoke
        // has not run yet, hence COMPLETED_NO.
        if (args->WriteFailed()) {
            args->RaiseWriteError(env, COMPLETED_NO);
            return;
        }
        const int result = PelaroClient::Invoke(request, env);
        if (result == kInvokeForward) continue;
        // A oneway call has no results to read. For a two-way call, an exception already in env
        // takes precedence over anything in the reply.
        if (!two_way || env.HasException()) return;
        PelaroBuffer& reply = request.Reply();
        switch (result) {
        case kInvokeNoException:
            // The reader need not check each value: the buffer keeps its first read error, which
            // is tested once afterwards.
            read(reply);
            if (reply.ReadFailed()) reply.RaiseReadError(env);
            return;
        case kInvokeUserException: {
            std::string id;
            std::uint32_t code = 0;
            // The id comes first in the body, and the code is read only when that id matches. An
            // unknown id or a body that ends early becomes MARSHAL.
            if (reply.ReadString(id) && id == ncmodal::ncModalException::kRepositoryId && reply.ReadULong(code)) {
                env.Raise(new (std::nothrow) ncmodal::ncModalException(code));
                // The nothrow new yields null when memory runs out. If env then holds no
                // exception, NO_MEMORY stands in, so the caller cannot take the call for a
                // success.
                if (!env.HasException()) env.RaiseSystem(PelaroSystemKind::NO_MEMORY, 0, COMPLETED_YES);
            } else {
                env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorStub, COMPLETED_MAYBE);
            }
            return;
        }
        case kInvokeSystemException: {
            std::string id;
            // Reading the id here leaves the reply positioned just behind it for
            // PelaroRaiseSystemException.
            if (reply.ReadString(id)) PelaroRaiseSystemException(reply, id.c_str(), env);
            else env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorStub, COMPLETED_MAYBE);
            return;
        }
        default:
            env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorStub, COMPLETED_MAYBE);
            return;
        }
    }
}

// Runs a call whose reply is one long, followed by more_count further longs that are copied to
// more. On an exception it returns 0 and leaves more untouched.
std::int32_t two_way(PelaroObjectRef& target, const char* operation, const Writer& write, PelaroEnv& env,
                     std::int32_t* more = nullptr, int more_count = 0) {
    std::int32_t result = 0;
    // Holds at most two extra values, so more_count must not exceed 2. Collecting them here keeps
    // a reply that breaks off halfway from overwriting part of more.
    std::int32_t values[2] = {0, 0};
    call(target, operation, write, [&](PelaroBuffer& reply) {
        reply.ReadLong(result);
        for (int i = 0; i < more_count; ++i) reply.ReadLong(values[i]);
    }, env);
    if (env.HasException()) return 0;
    // Without a place for more values there is nothing to copy (and the
    // optimiser then sees no write through a null pointer).
    if (more != nullptr) {
        for (int i = 0; i < more_count; ++i) more[i] = values[i];
    }
    return result;
}

}  // namespace

std::int32_t NcModalStub::modalFirstRegist(const std::string& name, std::int32_t itemCount, std::int32_t areaSize,
                                           std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                           const ncmodal::OctetSeq& data, PelaroEnv& env) {
    // The encoding carries no field names, so the order of these writes is the contract with the
    // receiver. itemCount is sent as given and not derived from items.size().
    return two_way(m_target, "modalFirstRegist", [&](PelaroBuffer& b) {
        b.WriteString(name);
        b.WriteLong(itemCount);
        b.WriteLong(areaSize);
        b.WriteShort(aliveCount);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, env);
}

std::int32_t NcModalStub::modalFirstRegist1(std::int32_t tag, std::int32_t itemCount, std::int32_t areaSize,
                                            std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                            const ncmodal::OctetSeq& data, PelaroEnv& env) {
    // Differs from modalFirstRegist in its first argument, a long instead of a string, so it needs
    // its own operation name for the receiver to decode it properly.
    return two_way(m_target, "modalFirstRegist1", [&](PelaroBuffer& b) {
        b.WriteLong(tag);
        b.WriteLong(itemCount);
        b.WriteLong(areaSize);
        b.WriteShort(aliveCount);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, env);
}

std::int32_t NcModalStub::modalGetConfig(std::int32_t itemCount, std::int32_t reserved, std::int16_t aliveCount,
                                         std::int32_t& grantedCount, std::int32_t& areaSize, PelaroEnv& env) {
    // Seeded with the caller's values because two_way leaves them alone on failure: 8 and 4096
    // going in are still 8 and 4096 after an exception, and the copies below change nothing.
    std::int32_t out[2] = {grantedCount, areaSize};
    const std::int32_t result = two_way(m_target, "modalGetConfig", [&](PelaroBuffer& b) {
        b.WriteLong(itemCount);
        b.WriteLong(reserved);
        b.WriteShort(aliveCount);
    }, env, out, 2);
    grantedCount = out[0];
    areaSize = out[1];
    return result;
}

void NcModalStub::modalNormalRegist(const std::string& name, const ncmodal::ModalItemSeq& items,
                                    const ncmodal::OctetSeq& data, PelaroEnv& env) {
    // The null reader makes this oneway: env can report a failure to marshal or send, but not what
    // the receiver did with the items.
    call(m_target, "modalNormalRegist", [&](PelaroBuffer& b) {
        b.WriteString(name);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, nullptr, env);
}

void NcModalStub::modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items,
                                     const ncmodal::OctetSeq& data, PelaroEnv& env) {
    call(m_target, "modalNormalRegist1", [&](PelaroBuffer& b) {
        b.WriteLong(tag);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, nullptr, env);
}

void NcModalStub::modalBulkSend(const std::string& name, const std::string& label, const ncmodal::BulkItemSeq& items,
                                const ncmodal::OctetSeq& data, PelaroEnv& env) {
    // Two strings follow each other here; exchanging them would still decode without an error, so
    // their order needs care.
    call(m_target, "modalBulkSend", [&](PelaroBuffer& b) {
        b.WriteString(name);
        b.WriteString(label);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, nullptr, env);
}

void NcModalStub::modalBulkSend1(std::int32_t tag, const std::string& label, const ncmodal::BulkItemSeq& items,
                                 const ncmodal::OctetSeq& data, PelaroEnv& env) {
    call(m_target, "modalBulkSend1", [&](PelaroBuffer& b) {
        b.WriteLong(tag);
        b.WriteString(label);
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, nullptr, env);
}

void NcModalStub::modalBulkSend2(std::int32_t tag, const std::string& label, const ncmodal::BulkItem2Seq& items,
                                 const ncmodal::OctetSeq& data, PelaroEnv& env) {
    call(m_target, "modalBulkSend2", [&](PelaroBuffer& b) {
        b.WriteLong(tag);
        b.WriteString(label);
        // The element type selects the write overload, so this operation carries the wider
        // BulkItem2 fields where modalBulkSend1 sends an id and a value.
        ncmodal::write(b, items);
        b.WriteOctetSeq(data);
    }, nullptr, env);
}

void NcModalStub::modalAreaFree(const std::string& name, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) {
    call(m_target, "modalAreaFree", [&](PelaroBuffer& b) {
        b.WriteString(name);
        ncmodal::write(b, ids);
    }, nullptr, env);
}

void NcModalStub::modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) {
    call(m_target, "modalAreaFree1", [&](PelaroBuffer& b) {
        b.WriteLong(tag);
        ncmodal::write(b, ids);
    }, nullptr, env);
}

std::int32_t NcModalStub::pcShutdown(std::int32_t mode, PelaroEnv& env) {
    // Returns the receiver's own answer, so a 0 means failure only when env also holds an
    // exception.
    return two_way(m_target, "pcShutdown", [&](PelaroBuffer& b) { b.WriteLong(mode); }, env);
}
