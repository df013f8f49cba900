// gstatesvc/testpeers/modal_test_servant.cpp
#include "gstatesvc/testpeers/modal_test_servant.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"

#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace gstatetest {
namespace {

// Reads arguments in order and writes them into one line; the first failed
// read ends the call with MARSHAL, as a skeleton must.
class Args {
public:
    // Keeps only a reference to the request buffer, and each read moves on in it, so the calls
    // below must follow the operation's argument order exactly.
    explicit Args(PelaroBuffer& in) : m_in(in) {}
    std::int32_t Long() { std::int32_t v = 0; m_in.ReadLong(v); Put(std::to_string(v)); return v; }
    std::int16_t Short() { std::int16_t v = 0; m_in.ReadShort(v); Put(std::to_string(v)); return v; }
    void String() { std::string s; m_in.ReadString(s); Put("\"" + s + "\""); }
    void Octets() {
        std::vector<std::uint8_t> data;
        m_in.ReadOctetSeq(data);
        std::ostringstream out;
        out << "<";
        // The cast makes octets print as numbers, not characters: the bytes 1 and 2 become "<1
        // 2>".
        for (std::size_t i = 0; i < data.size(); ++i) out << (i ? " " : "") << static_cast<int>(data[i]);
        Put(out.str() + ">");
    }
    // A sequence of structs, each a list of (is_short, is_unsigned) fields.
    void Structs(const std::vector<char>& fields, std::size_t min_size) {
        std::uint32_t count = 0;
        if (!m_in.ReadSequenceLength(count, min_size)) return;
        std::ostringstream out;
        out << "[";
        // Stops at the first failed read, so a large count with little data behind it is not run
        // to its end.
        for (std::uint32_t i = 0; i < count && !m_in.ReadFailed(); ++i) {
            out << (i ? " " : "") << "{";
            for (std::size_t f = 0; f < fields.size(); ++f) {
                out << (f ? "," : "");
                // 's' is a signed short, 'S' an unsigned one, 'L' an unsigned long, and any other
                // letter a signed long. A wrong width would shift every field after it.
                if (fields[f] == 's') { std::int16_t v = 0; m_in.ReadShort(v); out << v; }
                else if (fields[f] == 'S') { std::uint16_t v = 0; m_in.ReadUShort(v); out << v; }
                else if (fields[f] == 'L') { std::uint32_t v = 0; m_in.ReadULong(v); out << v; }
                else { std::int32_t v = 0; m_in.ReadLong(v); out << v; }
            }
            out << "}";
        }
        Put(out.str() + "]");
    }
    // Call it after the last read and before logging or answering: failed reads are noticed only
    // here, and a call that fails is neither logged nor answered.
    bool Ok(PelaroEnv& env) const {
        if (m_in.ReadFailed()) { m_in.RaiseReadError(env); return false; }
        return true;
    }
    std::string Line(const std::string& op) const { return op + "(" + m_text + ")"; }

private:
    // An empty string argument still adds its two quotes, so m_text is empty only before the first
    // argument and the commas stay right.
    void Put(const std::string& s) { m_text += (m_text.empty() ? "" : ",") + s; }
    PelaroBuffer& m_in;
    std::string m_text;
};

// The sizes passed with these layouts are an element's bytes on the wire: here 4+2, 2 of padding,
// then four times 4, which is 24.
const std::vector<char> kModalItem = {'l', 's', 'l', 'l', 'l', 'L'};
const std::vector<char> kBulkItem = {'l', 'l'};
const std::vector<char> kBulkItem2 = {'l', 'S', 'S', 'l', 'l', 'l', 'l', 'L'};

// The status goes first, then the results in the order given. Without a reply buffer nothing is
// written.
void write_result(PelaroBuffer* reply, std::initializer_list<std::int32_t> values) {
    if (reply == nullptr) return;
    reply->WriteULong(0);   // NO_EXCEPTION
    for (auto v : values) reply->WriteLong(v);
}

}  // namespace

void ModalTestServant::Dispatch(const std::string& op, PelaroBuffer& request, PelaroBuffer* reply, PelaroEnv& env) {
    Args a(request);
    if (op == "modalFirstRegist" || op == "modalFirstRegist1") {
        if (op == "modalFirstRegist") a.String(); else a.Long();
        const std::int32_t count = a.Long();
        const std::int32_t size = a.Long();
        a.Short();
        a.Structs(kModalItem, 24);
        a.Octets();
        if (!a.Ok(env)) return;
        m_log.Add(a.Line(op));
        // The answer depends on both numbers: count 3 and size 100 give 103.
        write_result(reply, {count + size});
    } else if (op == "modalGetConfig") {
        const std::int32_t count = a.Long();
        a.Long();
        a.Short();
        if (!a.Ok(env)) return;
        m_log.Add(a.Line(op));
        // A count of 600 is answered with 0, 512, 4096, and a count of 3 with 0, 3, 4096.
        write_result(reply, {0, count > 512 ? 512 : count, 4096});
    } else if (op == "modalNormalRegist" || op == "modalNormalRegist1") {
        if (op == "modalNormalRegist") a.String(); else a.Long();
        a.Structs(kModalItem, 24);
        a.Octets();
        // Writes nothing to the reply, so the log line is the only trace of the call.
        if (a.Ok(env)) m_log.Add(a.Line(op));
    } else if (op == "modalBulkSend" || op == "modalBulkSend1" || op == "modalBulkSend2") {
        if (op == "modalBulkSend") a.String(); else a.Long();
        a.String();
        if (op == "modalBulkSend2") a.Structs(kBulkItem2, 28); else a.Structs(kBulkItem, 8);
        a.Octets();
        if (a.Ok(env)) m_log.Add(a.Line(op));
    } else if (op == "modalAreaFree" || op == "modalAreaFree1") {
        if (op == "modalAreaFree") a.String(); else a.Long();
        a.Structs({'l'}, 4);
        if (a.Ok(env)) m_log.Add(a.Line(op));
    } else if (op == "pcShutdown") {
        const std::int32_t mode = a.Long();
        if (!a.Ok(env)) return;
        // Logged before the mode is acted on, so a test can wait for the line while a slow call is
        // still sleeping.
        m_log.Add(a.Line(op));
        if (mode == kModeRefuse) {
            if (reply) {
                reply->WriteULong(1);   // USER_EXCEPTION
                reply->WriteString(ncmodal::ncModalException::kRepositoryId);
                reply->WriteULong(10);
            }
        } else if (mode == kModeSystemFailure) {
            env.RaiseSystem(PelaroSystemKind::NO_PERMISSION, 7, COMPLETED_NO);
        } else {
            // Mode 250 sleeps 250 ms on the calling thread and returns 250; a mode below 100,
            // other than the two above, returns at once.
            if (mode >= kModeSlowFrom) std::this_thread::sleep_for(std::chrono::milliseconds(mode));
            write_result(reply, {mode});
        }
    } else {
        // An unknown operation raises before any argument is read and leaves no line in the log.
        env.RaiseSystem(PelaroSystemKind::BAD_OPERATION, pelaro::kMinorBadOperation, COMPLETED_NO);
    }
}

}  // namespace gstatetest
