// gstatesvc/orb/pelaro_dispatch.cpp
// What a worker does with one whole message: find the object and the
// operation, let the servant's skeleton work and send the reply.
#include "gstatesvc/orb/pelaro_server.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_object_table.h"

#include <cstring>

using pelaro::net::Deadline;

namespace {

// A message goes from HandleMessage, which takes it off the connection, through DispatchMessage,
// which sorts it by type, to the request or locate handler. The handler reads the header fields in
// wire order, finds the target by its object key and sends at most one reply. Failures gather in
// the PelaroEnv passed along, and a system exception found there becomes a reply of its own.
// Errors are answered by request id, so when the id cannot be read a request is dropped and a
// locate request gets MessageError and a close.
enum ReplyStatus : std::uint32_t { NO_EXCEPTION = 0, USER_EXCEPTION = 1, SYSTEM_EXCEPTION = 2 };
// OBJECT_FORWARD is the one status here that a body follows: the reference to use instead.
enum LocateStatus : std::uint32_t { UNKNOWN_OBJECT = 0, OBJECT_HERE = 1, OBJECT_FORWARD = 2 };

constexpr char kNameServiceKey[] = "NameService";

}  // namespace

// The deadline is taken at the call, so time the servant spent does not count against sending.
bool PelaroServer::SendReply(PelaroConnection& connection, PelaroBuffer& reply) {
    return reply.Send(connection.m_nSocket, Deadline::after_ms(m_settings.m_nSendTimeoutMs), m_nCancel);
}

void PelaroServer::SendMessageErrorAndClose(PelaroConnection& connection) {
    PelaroConnection::SendMessageError(connection.m_nSocket, m_settings.m_nSendTimeoutMs, m_nCancel);
    RequestClose(connection);
}

void PelaroServer::SendSystemExceptionReply(PelaroConnection& connection, std::uint32_t request_id,
                                            const PelaroSystemException& exception) {
    // A separate buffer, so nothing a servant wrote before failing reaches the caller.
    PelaroBuffer reply(357);
    reply.BeginMessage(GIOP_Reply);
    reply.WriteULong(0);   // no service contexts
    reply.WriteULong(request_id);
    reply.WriteULong(SYSTEM_EXCEPTION);
    reply.WriteString(exception.RepositoryId());
    reply.WriteULong(exception.m_nMinor);
    reply.WriteULong(exception.m_nCompleted);
    SendReply(connection, reply);
}

void PelaroServer::HandleMessage(PelaroConnection& connection, PelaroEnv& env) {
    std::unique_ptr<PelaroBuffer> message;
    {
        // The lock covers only the removal. The message then belongs to this worker, and
        // dispatching and sending run without blocking whoever else needs m_lock.
        std::lock_guard<std::mutex> lock(connection.m_lock);
        message = connection.TakePending();
    }
    if (message == nullptr) {
        return;
    }
    env.m_bSwapped = message->Swapped();
    // In a GIOP header the type is byte 7, after four bytes of magic, two of version and one of
    // byte order.
    const int type = message->Data()[7];
    if (type == GIOP_MessageError) {
        RequestClose(connection);   // the peer gave up on the connection
    } else {
        DispatchMessage(connection, type, *message, env);
    }
    // An exception left here would otherwise still be pending when the same env serves another
    // message.
    env.Clear();
}

void PelaroServer::DispatchMessage(PelaroConnection& connection, int type, PelaroBuffer& buffer, PelaroEnv& env) {
    switch (type) {
    case GIOP_Request:
        HandleRequest(connection, buffer, env);
        break;
    // Nothing to undo and no reply is due; GIOP treats a cancel as a hint only.
    case GIOP_CancelRequest:
        break;
    case GIOP_LocateRequest:
        HandleLocateRequest(connection, buffer, env);
        break;
    default:
        SendMessageErrorAndClose(connection);
        break;
    }
}

void PelaroServer::HandleRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env) {
    std::uint32_t contexts = 0;
    // A service context takes at least 8 bytes, a 4-byte id and a 4-byte length. The contexts are
    // read only to get past them, and the first failed read ends the loop.
    bool header_ok = buffer.ReadSequenceLength(contexts, 8);
    for (std::uint32_t i = 0; header_ok && i < contexts; ++i) {
        std::uint32_t id = 0;
        header_ok = buffer.ReadULong(id);
        std::uint32_t length = 0;
        header_ok = header_ok && buffer.ReadSequenceLength(length, 1) && buffer.Skip(length);
    }
    std::uint32_t request_id = 0;
    bool response_expected = false;
    if (!header_ok || !buffer.ReadULong(request_id) || !buffer.ReadBoolean(response_expected)) {
        return;   // nothing to answer to
    }
    std::vector<std::uint8_t> key;
    std::string operation;
    std::uint32_t principal = 0;
    // The request id is known from here on, so a bad key, operation or principal can be reported
    // to the caller.
    if (!buffer.ReadOctetSeq(key) || !buffer.ReadString(operation) || !buffer.ReadSequenceLength(principal, 1) ||
        !buffer.Skip(principal)) {
        buffer.RaiseReadError(env);
        if (const PelaroSystemException* e = env.SystemException()) {
            SendSystemExceptionReply(connection, request_id, *e);
        }
        return;
    }

    PelaroBuffer reply(357);
    if (response_expected) {
        reply.BeginMessage(GIOP_Reply);
        reply.WriteULong(0);
        reply.WriteULong(request_id);
    }
    // The reply status is not written yet; that is left to the skeleton. A length still equal to
    // this after the call means it wrote nothing.
    const std::size_t body_start = reply.Length();
    PelaroServant* servant = m_objects.FindObject(pelaro::key_slot(key));
    if (servant == nullptr) {
        // COMPLETED_NO holds because no operation was started.
        env.RaiseSystem(PelaroSystemKind::OBJECT_NOT_EXIST, pelaro::kMinorNoObject, COMPLETED_NO);
    } else {
        servant->Dispatch(operation, buffer, response_expected ? &reply : nullptr, env);
    }
    if (!response_expected) {
        return;
    }
    // An exception the servant raised is kept, since raising the write error would replace it.
    if (reply.WriteFailed() && env.SystemException() == nullptr) {
        reply.RaiseWriteError(env);
    }
    if (env.SystemException() != nullptr) {
        // Take moves ownership here, so the exception lives until its reply is sent. The cast
        // relies on the SystemException check just above.
        PelaroExceptionPtr e = env.Take();
        SendSystemExceptionReply(connection, request_id, static_cast<const PelaroSystemException&>(*e));
        return;
    }
    if (reply.Length() == body_start) {
        // A oneway operation called with a response expected: the caller is
        // waiting, so it gets an empty successful reply - unless the call failed.
        if (env.HasException()) {
            // System exceptions have already returned, so this is another kind for which no body
            // was written. It goes out as UNKNOWN, as an empty success would hide it.
            SendSystemExceptionReply(connection, request_id, Pelaro_UNKNOWN(0, COMPLETED_MAYBE));
            return;
        }
        reply.WriteULong(NO_EXCEPTION);
    }
    SendReply(connection, reply);
}

void PelaroServer::HandleLocateRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env) {
    std::uint32_t request_id = 0;
    if (!buffer.ReadULong(request_id)) {
        SendMessageErrorAndClose(connection);   // nothing to answer to
        return;
    }
    std::vector<std::uint8_t> key;
    if (!buffer.ReadOctetSeq(key)) {
        // The caller can tell which question failed: answer it by its id.
        buffer.RaiseReadError(env, COMPLETED_NO);
        if (const PelaroSystemException* e = env.SystemException()) {
            SendSystemExceptionReply(connection, request_id, *e);
        }
        return;
    }
    PelaroBuffer reply(357);
    reply.BeginMessage(GIOP_LocateReply);
    reply.WriteULong(request_id);
    // sizeof counts the closing zero, so the key must be exactly 11 bytes, 12 - 1, before memcmp
    // runs.
    const bool name_service = key.size() == sizeof kNameServiceKey - 1 &&
                              std::memcmp(key.data(), kNameServiceKey, key.size()) == 0;
    // The name service key is answered with the reference of object 0. If slot 0 is empty the
    // reply is UNKNOWN_OBJECT, because the next branch leaves this key out.
    if (name_service && m_objects.FindObject(0) != nullptr) {
        reply.WriteULong(OBJECT_FORWARD);
        m_objects.ReferenceOf(0).Write(reply);
    } else if (!name_service && m_objects.FindObject(pelaro::key_slot(key)) != nullptr) {
        // The object is served here: saying otherwise would make a caller
        // that locates first give up on a live object.
        reply.WriteULong(OBJECT_HERE);
    } else {
        reply.WriteULong(UNKNOWN_OBJECT);
    }
    SendReply(connection, reply);
}
