// zpklink/tool_life.cpp
// The NC's tool-life groups and tools: one command frame each.
#include <cstring>
#include <string_view>
#include <vector>

#include "zpklink/exchange.h"
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace zpklink {
namespace {

// Sends each exported tool-life call as one request frame through CallMachine, or
// CallMachineUnlocked for the group check. Fields builds the function that fills the frame with
// the command, the part system and the call's integers, and the two calls that send a text or a
// record wrap it to append their bytes. A reply function then takes the answer: NoPayload, List,
// or the local one that copies a value record. No state is kept here between calls.
constexpr std::uint16_t kCmdGroupList = 530;
constexpr std::uint16_t kCmdDeleteGroup = 531;
constexpr std::uint16_t kCmdCheckGroup = 532;
constexpr std::uint16_t kCmdDeleteTool = 533;
constexpr std::uint16_t kCmdCreateTool = 642;
constexpr std::uint16_t kCmdRenumberGroup = 3846;
constexpr std::uint16_t kCmdToolList = 3847;
constexpr std::uint16_t kCmdRenumberTool = 3848;
constexpr std::uint16_t kCmdGetValue = 3849;
constexpr std::uint16_t kCmdSetValue = 3850;
constexpr std::uint16_t kCmdSetRecord = 3851;
constexpr std::size_t kValueRecord = 256;
constexpr std::size_t kValueText = 16;
constexpr std::size_t kListCount = 32;
constexpr std::size_t kListNumbers = 36;
// A caller's channel carries at most this many numbers in a list reply.
constexpr std::size_t kChannelListNumbers = 100;

// Group calls and tool calls share the first code and differ only in the second, so a new export
// must pick the set that matches what it works on.
constexpr CallCodes kGroupCodes{code::kSelectNotFound, code::kToolGroupNotTcp};
constexpr CallCodes kToolCodes{code::kSelectNotFound, code::kToolNotTcp};

// Offset 32 carries the part system, then the command's i32 fields.
FillRequest Fields(std::uint16_t command, std::uint16_t length, unsigned address, std::initializer_list<int> list) {
    // The list's own array lives only as long as the call that made it.
    const std::vector<int> values(list);
    // Captures by copy because the function runs after Fields has returned and its parameters are
    // gone.
    return [=](frame::Frame& request) {
        // The length is not worked out from the list. It must be 36 plus 4 for each value plus any
        // bytes added later: two values need 44, three need 48.
        request.Begin(command, length);
        request.PutI32(32, SystemOf(address));
        std::size_t at = 36;
        for (const int value : values) {
            request.PutI32(at, value);
            at += 4;
        }
        return code::kOk;
    };
}

// Reply function for commands whose answer is only success or failure: it accepts a reply of any
// size without looking at it.
int NoPayload(const frame::Frame&, std::size_t) { return code::kOk; }

// The count and the numbers of a list reply; a count the reply does not hold
// is a broken reply.
ReadReply List(int* count, int* numbers) {
    return [=](const frame::Frame& reply, std::size_t size) {
        const int n = reply.I32(kListCount);
        // The size test stands before the subtraction, which is unsigned and would wrap for a
        // short reply. Dividing the remaining bytes avoids multiplying an untested count: a reply
        // of 436 bytes allows at most (436 - 36) / 4 = 100 numbers.
        if (n < 0 || size < kListNumbers || static_cast<std::size_t>(n) > (size - kListNumbers) / 4) {
            return code::kLockOrTransport;
        }
        if (count != nullptr) *count = n;
        // No capacity is passed in, so the caller's array must have room for the full count. A
        // null array skips the numbers but still delivers the count.
        for (int i = 0; numbers != nullptr && i < n; ++i) numbers[i] = reply.I32(kListNumbers + 4 * static_cast<std::size_t>(i));
        return code::kOk;
    };
}

// With a caller's channel the reply is limited to 36 + 4 * 100 = 436 bytes; without one the whole
// reply area may be used.
std::size_t ListReplySize(ZpkChannel* channel) {
    return channel != nullptr ? kListNumbers + 4 * kChannelListNumbers : frame::kReplyArea;
}

}  // namespace
}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int zpkGetTLFGroupNumList(ZpkChannel* channel, unsigned address, int a, int b, int* count, int* groups) {
    return CallMachine(channel, address, kGroupCodes, ListReplySize(channel), Fields(kCmdGroupList, 44, address, {a, b}),
                       List(count, groups));
}

// Takes no channel and goes through CallMachineUnlocked, unlike the other exports here.
ZPKLINK_API int kezCheckTLFGroup(int, unsigned address, int group) {
    return CallMachineUnlocked(address, kGroupCodes, Fields(kCmdCheckGroup, 40, address, {group}), NoPayload);
}

ZPKLINK_API int zpkChgTLFGroup(ZpkChannel* channel, unsigned address, int group, int new_group) {
    return CallMachine(channel, address, kGroupCodes, frame::kHeaderSize,
                       Fields(kCmdRenumberGroup, 44, address, {group, new_group}), NoPayload);
}

ZPKLINK_API int zpkDeleteTLFGroup(ZpkChannel* channel, unsigned address, int group) {
    return CallMachine(channel, address, kGroupCodes, frame::kHeaderSize, Fields(kCmdDeleteGroup, 40, address, {group}),
                       NoPayload);
}

ZPKLINK_API int zpkGetTLFToolList(ZpkChannel* channel, unsigned address, int group, int b, int* count, int* tools) {
    return CallMachine(channel, address, kToolCodes, ListReplySize(channel), Fields(kCmdToolList, 44, address, {group, b}),
                       List(count, tools));
}

ZPKLINK_API int zpkCreateTLFTool(ZpkChannel* channel, unsigned address, int group, int tool) {
    return CallMachine(channel, address, kToolCodes, frame::kHeaderSize, Fields(kCmdCreateTool, 44, address, {group, tool}),
                       NoPayload);
}

ZPKLINK_API int zpkChgTLFToolNo(ZpkChannel* channel, unsigned address, int group, int tool, int new_tool) {
    return CallMachine(channel, address, kToolCodes, frame::kHeaderSize,
                       Fields(kCmdRenumberTool, 48, address, {group, tool, new_tool}), NoPayload);
}

ZPKLINK_API int zpkDeleteTLFTool(ZpkChannel* channel, unsigned address, int group, int tool) {
    return CallMachine(channel, address, kToolCodes, frame::kHeaderSize, Fields(kCmdDeleteTool, 44, address, {group, tool}),
                       NoPayload);
}

ZPKLINK_API int zpkGetTLFValue(ZpkChannel* channel, unsigned address, int group, int tool, void* value) {
    return CallMachine(channel, address, kToolCodes, frame::kHeaderSize + kValueRecord,
                       Fields(kCmdGetValue, 44, address, {group, tool}), [value](const frame::Frame& reply, std::size_t size) {
                           // Tested before the copy, so a short reply leaves the caller's record
                           // untouched.
                           if (size < frame::kHeaderSize + kValueRecord) return code::kLockOrTransport;
                           if (value != nullptr) std::memcpy(value, reply.Bytes(32, kValueRecord).data(), kValueRecord);
                           return code::kOk;
                       });
}

ZPKLINK_API int zpkSetTLFValue(ZpkChannel* channel, unsigned address, int group, int tool, int item, const char* text) {
    const FillRequest fields = Fields(kCmdSetValue, 64, address, {group, tool, item});
    return CallMachine(
        channel, address, kToolCodes, frame::kHeaderSize,
        [&](frame::Frame& request) {
            // Must run first, as it begins the frame. It puts the three integers at 36, 40 and 44,
            // which is why the text follows at 48 and the length is 48 + 16 = 64.
            fields(request);
            // At most 16 characters, zero-filled, not necessarily terminated.
            if (text != nullptr) request.PutBytes(48, text, strnlen(text, kValueText));
            return code::kOk;
        },
        NoPayload);
}

ZPKLINK_API int zpkSetTLFValue2(ZpkChannel* channel, unsigned address, int group, int tool, const void* value) {
    const FillRequest fields = Fields(kCmdSetRecord, 300, address, {group, tool});
    return CallMachine(
        channel, address, kToolCodes, frame::kHeaderSize,
        [&](frame::Frame& request) {
            fields(request);
            // The record follows the two integers, and 44 + 256 gives the stated length of 300.
            // The caller's pointer must have 256 readable bytes; with null no record is put.
            if (value != nullptr) request.PutBytes(44, value, kValueRecord);
            return code::kOk;
        },
        NoPayload);
}

}  // extern "C"
