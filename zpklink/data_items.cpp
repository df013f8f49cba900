// zpklink/data_items.cpp
// Single NC data items, program selection, PLC start and stop, the current
// alarm message and program block: one command frame each.
#include <cstring>
#include <string>

#include "zpklink/connection.h"
#include "zpklink/exchange.h"
#include "zpklink/frame_layout.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"
#include "zpklink/typed_value.h"
#include "zpklink/zpklink.h"

namespace zpklink {
namespace {

// Handles single commands to one machine, mostly as two callbacks given to CallMachine: the first
// fills the request frame, the second takes what the caller wants out of the reply. Argument
// checks come before that, so a bad record or type returns its own code without a request.
// zpkReadData without a channel goes through ReadOwn instead, which holds the machine's lock and
// asks the connection's read cache before it sends anything. kezDispNcConfirm builds on
// zpkReadData and joins two items into one number.
constexpr std::uint16_t kCmdReadItem = layout::kReadItem;
constexpr std::uint16_t kCmdWriteItem = layout::kWriteItem;
constexpr std::uint16_t kCmdSelectProgram = layout::kSelectProgram;
constexpr std::uint16_t kCmdPlc = layout::kPlc;
constexpr std::uint16_t kCmdAlarmMessage = layout::kAlarmMessage;
constexpr std::uint16_t kCmdProgramBlock = layout::kProgramBlock;

constexpr std::size_t kItemValueOffset = layout::kReadValue;
constexpr std::size_t kItemValueMax = 260;
constexpr std::size_t kProgramNameField = 256;   // offsets 52 to 307
constexpr int kProgramNameSize = 16;
constexpr int kAlarmClasses = 10;
constexpr int kBlockType = 258;

constexpr int kMasterMajor = 10218;
constexpr int kMasterMinorFirst = 136;
constexpr int kMasterMinorSecond = 137;


// Read and write requests both name their item through this layout, so a change here moves both.
void PutItem(frame::Frame& request, unsigned address, int major, int minor) {
    request.PutI32(layout::kItemMajor, major);
    request.PutI32(layout::kItemMinor, minor);
    request.PutI32(layout::kItemSystem, SystemOf(address));
    request.PutI32(layout::kItemAxis, AxisOf(address));
    request.PutI32(48, SelectorOf(address));
}

// A text of the reply: i16 length at length_offset, the characters at
// text_offset; false when the length is negative or runs past the reply.
bool ReplyText(const frame::Frame& reply, std::size_t size, std::size_t length_offset,
               std::size_t text_offset, std::string* text) {
    const int length = reply.I16(length_offset);
    // text_offset is compared first because size - text_offset is unsigned and would wrap to a
    // huge number. With size 40 and text_offset 36, a length of 4 passes and 5 is refused.
    if (length < 0 || text_offset > size || static_cast<std::size_t>(length) > size - text_offset) return false;
    const auto bytes = reply.Bytes(text_offset, static_cast<std::size_t>(length));
    text->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

FillRequest ReadRequest(unsigned address, int major, int minor) {
    return [=](frame::Frame& request) {
        request.Begin(kCmdReadItem, 56);
        PutItem(request, address, major, minor);
        return code::kOk;
    };
}

// The callback keeps only the caller's pointer, so the buffer must stay valid until the exchange
// is over. The code from value::Store becomes the callback's result.
ReadReply ReadValue(void* value, int type) {
    return [=](const frame::Frame& reply, std::size_t size) {
        const int nc_type = reply.I32(layout::kReadType);
        // A reply that ends at or before the value offset gives an empty span; without the
        // comparison the unsigned subtraction would wrap. One that ends 8 bytes past it gives 8
        // bytes, one with 300 gives 260.
        const std::size_t end = std::min(size, kItemValueOffset + kItemValueMax);
        const auto bytes = end > kItemValueOffset ? reply.Bytes(kItemValueOffset, end - kItemValueOffset)
                                                  : std::span<const std::uint8_t>{};
        return value::Store(nc_type, bytes, type, value);
    };
}

// Over the machine's own connection the read cache answers first; a miss
// makes the direct read.
int ReadOwn(unsigned address, int major, int minor, void* value, int type) {
    // Declared before the link, so the link is destroyed first and the lock is held for the whole
    // use of the connection.
    const MachineLock lock(MachineOf(address));
    if (lock.Result() != code::kOk) return lock.Result();
    Link link;
    MachineInfo info;
    const bool open = link.OpenAddress(address, &info);
    // Checked ahead of open, so an unknown machine or one that is not TCP reports kReadNotFound
    // and not kNoConnection.
    if (info.index < 0 || info.kind != ZPK_KIND_TCP) return code::kReadNotFound;
    if (!open) return code::kNoConnection;
    ZpkConnection& connection = *link.Connection();
    const int cached = connection.m_reader.CachedRead(connection, address, major, minor, value, type);
    // Whatever else CachedRead returns is final, success or not; only a miss leads to a request.
    if (cached != kCacheMiss) return cached;
    return CallOnLink(link, frame::kReplyArea, ReadRequest(address, major, minor), ReadValue(value, type));
}

}  // namespace
}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int zpkReadData(ZpkChannel* channel, unsigned address, int major, int minor, void* value,
                            int type) {
    if (value == nullptr) return code::kReadNullValue;
    if (channel == nullptr) return ReadOwn(address, major, minor, value, type);
    return CallMachine(channel, address, {code::kReadNotFound, code::kReadNotFound}, frame::kReplyArea,
                       ReadRequest(address, major, minor), ReadValue(value, type));
}

ZPKLINK_API int zpkWriteData(ZpkChannel* channel, unsigned address, int major, int minor,
                             const void* value, int type) {
    if (value == nullptr) return code::kWriteNullValue;
    // The reply holds nothing this call reads, so the header size stands where the reading calls
    // pass kReplyArea.
    return CallMachine(
        channel, address, {code::kWriteNotFound, code::kWriteNotTcp, true}, frame::kHeaderSize,
        [&](frame::Frame& request) {
            request.Begin(kCmdWriteItem, 312);
            PutItem(request, address, major, minor);
            request.PutI32(layout::kWriteType, type);
            std::size_t size = 0;
            return value::ToFrame(type, value, request.bytes().subspan(layout::kWriteValue, value::kFrameValueSize), &size);
        },
        [](const frame::Frame&, std::size_t) { return code::kOk; });
}

ZPKLINK_API int zpkSelectExecPrg(ZpkChannel* channel, unsigned address, const ZpkProgramName* program,
                                 int size, int a, int b) {
    if (program == nullptr || program->n < 0 || static_cast<std::size_t>(program->n) > kProgramNameField ||
        (program->n > 0 && program->name == nullptr)) {
        return code::kSelectNullRecord;
    }
    // Takes at most n characters and stops at a terminator: n = 256 with "PRG1" gives 4. A null
    // name becomes the empty string, because strnlen must not be given a null pointer.
    const std::string name(program->name == nullptr ? "" : program->name,
                           program->name == nullptr ? 0 : strnlen(program->name, static_cast<std::size_t>(program->n)));
    // Machine 0 is the PC itself, and a program there is refused. This comes before the size
    // check, so a local path with a wrong size reports kSelectLocalPath.
    if (path::MachineOfPath(name.c_str()) == 0) return code::kSelectLocalPath;
    if (size != kProgramNameSize) return code::kSelectBadSize;
    return CallMachine(
        channel, address, {code::kSelectNotFound, code::kSelectNotFound, true}, frame::kHeaderSize,
        [&](frame::Frame& request) {
            request.Begin(kCmdSelectProgram, 832);
            request.PutI32(32, SystemOf(address));
            request.PutI32(36, a);
            request.PutI32(40, b);
            request.PutI32(44, size);
            request.PutI32(48, program->n);
            // The check on n keeps the name within offsets 52 to 307, clear of the field at 308.
            // The count fields carry the caller's n, not the length found here.
            request.PutBytes(52, name.data(), name.size());
            request.PutI16(308, 0);
            request.PutI16(310, static_cast<std::int16_t>(program->n));
            request.PutText(312, "MEMORY", 512);
            request.PutI32(824, 30);
            return code::kOk;
        },
        [](const frame::Frame&, std::size_t) { return code::kOk; });
}

ZPKLINK_API int zpkActivatePLC(ZpkChannel* channel, unsigned address, int on) {
    return CallMachine(
        channel, address, {code::kPlcNotFound, code::kPlcNotFound, true}, frame::kHeaderSize,
        [&](frame::Frame& request) {
            request.Begin(kCmdPlc, 40);
            request.PutI32(36, on);
            return code::kOk;
        },
        [](const frame::Frame&, std::size_t) { return code::kOk; });
}

ZPKLINK_API int zpkGetCurrentAlarmMsg(ZpkChannel* channel, unsigned address, int messageClass, int c,
                                      ZpkText* message, int type) {
    if (message == nullptr || message->text == nullptr || message->n <= 0) return code::kAlarmBadRecord;
    if (type != ZPK_TYPE_TEXT) return code::kAlarmBadType;
    if (messageClass < 1 || messageClass > kAlarmClasses) return code::kAlarmBadClass;
    return CallMachine(
        channel, address, {code::kAlarmNotFound, code::kAlarmNotTcp}, frame::kReplyArea,
        [&](frame::Frame& request) {
            request.Begin(kCmdAlarmMessage, 48);
            request.PutI32(32, SystemOf(address));
            request.PutI32(36, messageClass);
            request.PutI32(40, c);
            return code::kOk;
        },
        [&](const frame::Frame& reply, std::size_t size) {
            std::string text;
            // The comparison with >= keeps one byte for the terminator: n = 10 takes 9 characters.
            // A longer message is refused whole, not cut, and the buffer stays as it was.
            if (!ReplyText(reply, size, 32, 36, &text) || text.size() >= static_cast<std::size_t>(message->n)) {
                return code::kAlarmBadRecord;
            }
            std::memcpy(message->text, text.data(), text.size());
            message->text[text.size()] = '\0';
            return code::kOk;
        },
        code::kAlarmNoMessage);
}

ZPKLINK_API int zpkGetCurrentPrgBlock(ZpkChannel* channel, unsigned address, int lines, ZpkBlock* block,
                                      int type) {
    if (block == nullptr || block->text == nullptr || block->capacity <= 0) return code::kBlockBadRecord;
    if (type != kBlockType) return code::kBlockBadType;
    return CallMachine(
        channel, address, {code::kBlockNotFound, code::kBlockNotTcp}, frame::kReplyArea,
        [&](frame::Frame& request) {
            request.Begin(kCmdProgramBlock, 40);
            request.PutI32(32, SystemOf(address));
            request.PutI32(36, 10);
            return code::kOk;
        },
        [&](const frame::Frame& reply, std::size_t size) {
            // Handled before the text is looked at: the callback succeeds with number 0 and does
            // not write the caller's text.
            if (reply.Status() == 1) {   // no block
                block->number = 0;
                return code::kOk;
            }
            std::string text;
            if (!ReplyText(reply, size, 32, 40, &text) || text.size() >= static_cast<std::size_t>(block->capacity)) {
                return code::kBlockBadRecord;
            }
            std::size_t cut = 0;
            // cut moves past one line end per round. For N1, N2 and N3 joined by CR LF, lines = 2
            // moves it to 4 and then 8, which keeps the first two with their line ends. Asking for
            // more lines than there are keeps the whole text, as does a count below 1.
            for (int line = 0; lines >= 1 && line < lines; ++line) {
                const std::size_t end = text.find("\r\n", cut);
                if (end == std::string::npos) {
                    cut = text.size();
                    break;
                }
                cut = end + 2;
            }
            if (lines >= 1) text.resize(cut);
            std::memcpy(block->text, text.data(), text.size());
            block->text[text.size()] = '\0';
            block->number = reply.I32(36);
            return code::kOk;
        });
}

// The two leading arguments are ignored. out may be null: the reads are still made and only the
// result code tells the outcome. When a read fails, *out is left at 0.
ZPKLINK_API int kezDispNcConfirm(int, int, int* out) {
    if (out != nullptr) *out = 0;
    const int master = MachineTable::Instance().Master();
    if (master == 0) return code::kNoMasterNc;
    const unsigned address = static_cast<unsigned>(master) << 24;
    std::int16_t first = 0;
    std::int16_t second = 0;
    if (const int rc = zpkReadData(nullptr, address, kMasterMajor, kMasterMinorFirst, &first, ZPK_TYPE_I16); rc != 0) {
        return rc;
    }
    if (const int rc = zpkReadData(nullptr, address, kMasterMajor, kMasterMinorSecond, &second, ZPK_TYPE_I16); rc != 0) {
        return rc;
    }
    // Only the low byte of each item is used, and the mask drops the sign bits of a negative one:
    // first = 1 and second = 2 give 0x01000200, first = -1 puts 0xFF on top. The shift is unsigned
    // because 0xFF << 24 does not fit an int.
    if (out != nullptr) {
        *out = static_cast<int>((static_cast<unsigned>(first & 0xFF) << 24) | (static_cast<unsigned>(second & 0xFF) << 8));
    }
    return code::kOk;
}

}  // extern "C"
