// zpklink/alarm_channel.cpp
// The alarm and diagnosis channel: a link of its caller's to one NC. Every
// call makes one step of its exchange and returns 1 while it is under way;
// the caller repeats the same call until the result is no longer 1.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>

#include "platform/clock.h"
#include "zpklink/frame_transport.h"
#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace zpklink {
namespace {

// kCmdDate does double duty: besides fetching the date, it is the exchange GetLang and CachedWord
// run to obtain the cached reply words.
constexpr std::uint16_t kCmdSummary = 0;
constexpr std::uint16_t kCmdAlarmWave = 1;
constexpr std::uint16_t kCmdDiscard = 2;
constexpr std::uint16_t kCmdRealtimeWave = 3;
constexpr std::uint16_t kCmdDate = 4;
constexpr std::uint16_t kCmdAlarmTexts = 5;
constexpr std::uint16_t kCmdProgramInfo = 6;
constexpr std::uint16_t kCmdAxisConfig = 7;
constexpr std::uint16_t kCmdGetTrigger = 8;
constexpr std::uint16_t kCmdSetTrigger = 9;

// Exchange copies the first four of these sizes, and kTriggerSize, from byte 32 of a reply, so the
// caller's buffer must hold that many bytes. A summary, for example, needs a reply of at least 32
// + 288 = 320 bytes.
constexpr std::size_t kSummarySize = 288;
constexpr std::size_t kAlarmWaveSize = 25216;
constexpr std::size_t kProgramInfoSize = 784;
constexpr std::size_t kAxisConfigSize = 112;
constexpr std::size_t kTriggerSize = 16;
constexpr std::size_t kAlarmTexts = 7;
constexpr std::size_t kAlarmTextSize = 128;
// A byte offset in the reply, not a number of samples: the sample count is the 16-bit word found
// there.
constexpr std::size_t kRealtimeCount = 4128;
// The samples fill the bytes from 32 up to the count word, 4128 - 32 = 4096 bytes, or 1024 samples
// of four bytes.
constexpr std::size_t kRealtimeMaxBytes = kRealtimeCount - 32;

// The cached reply words of FrameTransport::m_nHeader.
enum HeaderWord { kLanguage = 0, kOptionFlag = 1, kR136 = 2, kR137 = 3, kSystemNo = 4, kHistVacancy = 5 };

// What the opaque handle points to. The progress of an exchange lives in the transport, so a
// channel carries one exchange at a time.
struct AlarmChannel {
    AlarmChannel(const char* address, std::uint16_t port) : transport(address, port) {}
    FrameTransport transport;
};

// The cast is unchecked: the handle must come from Open, and callers test it for null before they
// use the result.
AlarmChannel* Of(void* channel) { return static_cast<AlarmChannel*>(channel); }

// Writes the request (unless an exchange of it is under way, when its bytes
// are on the wire or its reply half received) and makes one step. The result
// is the step's; 0 means the reply is complete.
int Step(AlarmChannel& channel, std::uint16_t command, std::uint16_t length,
         const std::function<void(frame::Frame&)>& fill = {}) {
    FrameTransport& transport = channel.transport;
    // While receiving, neither the command nor the arguments are looked at again. A caller must
    // therefore bring one call to its end before making a different one on the same channel.
    if (transport.GetState() != FrameTransport::Receiving) {
        frame::Frame request = transport.Request();
        request.Begin(command, length);
        // Arguments start at byte 32, so a command of length 32 has none and passes no fill.
        if (fill) fill(request);
        transport.ClearReplyStatus();
    }
    return transport.TransactStep();
}

// Maps the reply status: 0, or the code listed for it, or other_code.
struct StatusCode {
    std::int32_t status;
    int result;
};
// With the list of GetAlarmWave, status 2 gives Make(0x910e2002), while an unlisted 5 gives
// other_code, Make(0x910e2101).
int MapStatus(std::int32_t status, std::initializer_list<StatusCode> listed, int other_code) {
    if (status == 0) return code::kOk;
    for (const StatusCode& s : listed) {
        if (s.status == status) return s.result;
    }
    return other_code;
}

// The payload of a complete reply: size bytes from 32, copied when the reply holds them.
int CopyPayload(AlarmChannel& channel, std::size_t offset, std::size_t size, void* out) {
    // Checked even when out is null, so a short reply is reported whether or not the caller wants
    // the data.
    if (channel.transport.ReplySize() < offset + size) return code::kReceiveFailed;
    if (out != nullptr) std::memcpy(out, channel.transport.Reply().Bytes(offset, size).data(), size);
    return code::kOk;
}

// One exchange with a fixed payload: step, map the status, copy on success.
int Exchange(void* handle, std::uint16_t command, std::uint16_t length, const std::function<void(frame::Frame&)>& fill,
             std::initializer_list<StatusCode> listed, int other_code, std::size_t payload, void* out) {
    if (handle == nullptr) return code::kChannelNull;
    AlarmChannel& channel = *Of(handle);
    // Returns both "still under way" and a transport failure unchanged; the reply is read only
    // after kStepDone.
    if (const int step = Step(channel, command, length, fill); step != kStepDone) return step;
    const std::int32_t status = channel.transport.Reply().Status();
    // An other_code of 0 switches the mapping off and hands the NC's status to the caller as it
    // is, which InqAlmDiagInf uses.
    if (status != 0) return other_code == 0 ? status : MapStatus(status, listed, other_code);
    // With payload 0 the reply stays in the transport, where callers such as GetNCDate check its
    // size and pick out the fields themselves.
    return payload == 0 ? code::kOk : CopyPayload(channel, 32, payload, out);
}

// Answers from the transport's cached words. Until they are valid it steps a date exchange, so it
// too can return 1 and must then be repeated; afterwards it needs no exchange.
int CachedWord(void* handle, HeaderWord word, short* out) {
    if (handle == nullptr) return code::kChannelNull;
    AlarmChannel& channel = *Of(handle);
    if (!channel.transport.m_bHeaderValid) {
        // Only a place for the six bytes GetNCDate writes; the date itself is dropped.
        std::uint8_t date[6];
        if (const int rc = GetNCDate(handle, date); rc != code::kOk) return rc;
    }
    if (out != nullptr) *out = channel.transport.m_nHeader[word];
    return code::kOk;
}

AlarmChannel* Open(const char* address, int port) {
    // The length test also refuses an address with no terminator within kAddressField bytes. The
    // range test keeps the cast below from wrapping, as 65536 would become port 0.
    if (address == nullptr || strnlen(address, kAddressField) >= kAddressField || port < 0 || port > 65535) return nullptr;
    return new (std::nothrow) AlarmChannel(address, static_cast<std::uint16_t>(port));
}

}  // namespace
}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API void* R31AlmComOpen(const char* address, int port) { return Open(address, port); }

// A machine without a TCP entry in the table gets the default alarm NC's address and port instead.
// The table is loaded before it is asked.
ZPKLINK_API void* R31AlmComOpenCfg(int machine) {
    MachineTable& table = MachineTable::Instance();
    table.Load();
    char address[kAddressField] = {};
    int port = 0;
    if (!table.TcpEntry(machine, address, &port)) MachineTable::DefaultAlarmNc(address, &port);
    return Open(address, port);
}

// The handle is dead after this call. Closing a null handle does nothing and still returns kOk.
ZPKLINK_API int R31AlmComClose(void* channel) {
    delete Of(channel);   // the transport closes its socket
    return code::kOk;
}

ZPKLINK_API int InqAlmDiagInf(void* channel, void* out) {
    return Exchange(channel, kCmdSummary, 32, {}, {}, 0, kSummarySize, out);
}

ZPKLINK_API int GetAlarmWave(void* channel, int index, void* out) {
    return Exchange(
        channel, kCmdAlarmWave, 40, [index](frame::Frame& r) { r.PutU8(32, static_cast<std::uint8_t>(index)); },
        {{1, code::Make(0x910e2001)}, {2, code::Make(0x910e2002)}}, code::Make(0x910e2101), kAlarmWaveSize, out);
}

ZPKLINK_API int DiscAlmDiagInf(void* channel, int value) {
    // The low byte as a signed number, split into its remainder and quotient by 16.
    const int low = static_cast<std::int8_t>(value & 0xFF);
    return Exchange(
        channel, kCmdDiscard, 40,
        [low](frame::Frame& r) {
            // C++ division truncates toward zero, so this matches a split into hex digits only for
            // values from 0 to 127. 0x23 gives 3 and 2, but 0xFF is -1 and gives bytes 0xFF and 0,
            // and 0xF0 is -16 and gives 0 and 0xFF.
            r.PutU8(32, static_cast<std::uint8_t>(low % 16));
            r.PutU8(33, static_cast<std::uint8_t>(low / 16));
        },
        {{1, code::Make(0x910f2001)}, {2, code::Make(0x910f2002)}}, code::Make(0x910f2101), 0, nullptr);
}

// Bit 0 of flags decides whether out, count, e and f are filled; g is filled either way. The bit
// is read again from the call that completes the exchange, so repeated calls must pass the same
// flags.
ZPKLINK_API int GetRealtimeWave(void* channel, int a, int b, int c, int flags, void* out, short* count, char* e,
                                short* f, short* g) {
    const int rc = Exchange(
        channel, kCmdRealtimeWave, 38,
        [=](frame::Frame& r) {
            r.PutU8(32, static_cast<std::uint8_t>(a));
            r.PutU8(33, static_cast<std::uint8_t>(b));
            r.PutI16(34, static_cast<std::int16_t>(c));
            r.PutU8(36, static_cast<std::uint8_t>(flags));
        },
        {{1, code::Make(0x91102001)}}, code::Make(0x91102101), 0, nullptr);
    if (rc != code::kOk) return rc;
    AlarmChannel& ch = *Of(channel);
    const frame::Frame reply = ch.transport.Reply();
    // The last field is the word at 4134, which ends at 4136. The full length is required even
    // when bit 0 of flags is clear.
    if (ch.transport.ReplySize() < 4136) return code::kReceiveFailed;
    if (flags & 1) {
        const int n = reply.I16(kRealtimeCount);
        // The sign is tested first because a negative count would turn into a huge size_t. 1024
        // samples pass, 1025 (4100 bytes) fail, and a failure leaves the caller's outputs
        // untouched.
        if (n < 0 || static_cast<std::size_t>(n) * 4 > kRealtimeMaxBytes) return code::kReceiveFailed;
        if (out != nullptr) std::memcpy(out, reply.Bytes(32, static_cast<std::size_t>(n) * 4).data(), static_cast<std::size_t>(n) * 4);
        if (count != nullptr) *count = static_cast<short>(n);
        if (e != nullptr) *e = static_cast<char>(reply.U8(4130));
        if (f != nullptr) *f = reply.I16(4132);
    }
    if (g != nullptr) *g = reply.I16(4134);
    return code::kOk;
}

ZPKLINK_API int GetNCDate(void* channel, void* out) {
    const int rc = Exchange(channel, kCmdDate, 32, {}, {}, code::Make(0x91112101), 0, nullptr);
    if (rc != code::kOk) return rc;
    // Four bytes at 32 and two at 36 end at 38.
    if (Of(channel)->transport.ReplySize() < 38) return code::kReceiveFailed;
    const frame::Frame reply = Of(channel)->transport.Reply();
    if (out != nullptr) {
        const std::uint32_t first = reply.U32(32);
        const std::uint16_t second = reply.U16(36);
        // Copying bytewise lets out have any alignment; it receives six bytes, each number in the
        // host's byte order.
        std::memcpy(out, &first, 4);
        std::memcpy(static_cast<char*>(out) + 4, &second, 2);
    }
    return code::kOk;
}

// Fills out with seven slots of 128 bytes, 896 in all, each terminated. Text 2, for example, is
// read at 40 + 256 = 296 and written at 256.
ZPKLINK_API int GetCurrentAlarmMsg(void* channel, int system, char* out) {
    const int rc = Exchange(
        channel, kCmdAlarmTexts, 40, [system](frame::Frame& r) { r.PutU8(32, static_cast<std::uint8_t>(system)); },
        {{1, code::Make(0x91122001)}}, code::Make(0x91122101), 0, nullptr);
    if (rc != code::kOk) return rc;
    if (Of(channel)->transport.ReplySize() < 40 + kAlarmTexts * kAlarmTextSize) return code::kReceiveFailed;
    const frame::Frame reply = Of(channel)->transport.Reply();
    for (std::size_t i = 0; out != nullptr && i < kAlarmTexts; ++i) {
        const auto text = reply.Bytes(40 + i * kAlarmTextSize, kAlarmTextSize);
        // The limit of 127 leaves room for the terminator, so a text that fills its whole field
        // loses its last byte. Bytes behind the terminator keep what out held before.
        const std::size_t n = strnlen(reinterpret_cast<const char*>(text.data()), kAlarmTextSize - 1);
        std::memcpy(out + i * kAlarmTextSize, text.data(), n);
        out[i * kAlarmTextSize + n] = '\0';
    }
    return code::kOk;
}

// Only the low bytes of a, b and c are sent.
ZPKLINK_API int GetAlmDiagPrgInf(void* channel, int a, int b, int c, void* out) {
    return Exchange(
        channel, kCmdProgramInfo, 40,
        [=](frame::Frame& r) {
            r.PutU8(32, static_cast<std::uint8_t>(a));
            r.PutU8(33, static_cast<std::uint8_t>(b));
            r.PutU8(34, static_cast<std::uint8_t>(c));
        },
        {{1, code::Make(0x91132001)}, {2, code::Make(0x91132002)}, {3, code::Make(0x91132003)}},
        code::Make(0x91132101), kProgramInfoSize, out);
}

ZPKLINK_API int GetAxisCfg(void* channel, void* out) {
    return Exchange(channel, kCmdAxisConfig, 32, {}, {}, code::Make(0x91142101), kAxisConfigSize, out);
}

ZPKLINK_API int GetRtTrgCfg(void* channel, void* out) {
    return Exchange(channel, kCmdGetTrigger, 32, {}, {}, code::Make(0x91152101), kTriggerSize, out);
}

ZPKLINK_API int SetRtTrgCfg(void* channel, const void* record) {
    // The length 48 is the 32 bytes ahead of the arguments plus the 16 of the record.
    return Exchange(
        channel, kCmdSetTrigger, 48, [record](frame::Frame& r) { if (record != nullptr) r.PutBytes(32, record, kTriggerSize); },
        {}, code::Make(0x91162101), 0, nullptr);
}

ZPKLINK_API int GetOptionFlag(void* channel, short* out) { return CachedWord(channel, kOptionFlag, out); }
ZPKLINK_API int GetR136(void* channel, short* out) { return CachedWord(channel, kR136, out); }
ZPKLINK_API int GetR137(void* channel, short* out) { return CachedWord(channel, kR137, out); }
ZPKLINK_API int GetSystemNo(void* channel, short* out) { return CachedWord(channel, kSystemNo, out); }
ZPKLINK_API int GetAlmHistVacancy(void* channel, short* out) { return CachedWord(channel, kHistVacancy, out); }

// Unlike the other calls this one blocks, repeating the step until the exchange ends. It runs a
// new exchange even when the cached words are valid, and reports a null channel, a failed step or
// a nonzero status alike as -1.
ZPKLINK_API int GetLang(void* channel) {
    if (channel == nullptr) return -1;
    int rc = kStepBusy;
    while (rc == kStepBusy) {
        rc = Step(*Of(channel), kCmdDate, 32);
        // Pauses between steps so that the wait does not keep a processor busy.
        Sleep(1);
    }
    if (rc != kStepDone || Of(channel)->transport.Reply().Status() != 0) return -1;
    return Of(channel)->transport.m_nHeader[kLanguage];
}

}  // extern "C"
