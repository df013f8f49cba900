// zpklink/frame_layout.h
#pragma once
#include <cstddef>
#include <cstdint>

// Where each command's parameters and results lie in a frame (byte offsets
// from the frame's start; the header of frame.h ends at 32), shared by the
// library that builds requests and the NC side that answers them.
namespace zpklink::layout {

// Data-port commands.
constexpr std::uint16_t kReadItem = 513, kWriteItem = 514, kSelectProgram = 515, kPlc = 516,
                        kAlarmMessage = 517, kProgramBlock = 518;
constexpr std::uint16_t kOpenFolder = 257, kDeleteFile = 260, kTransfer = 262, kReadListing = 263,
                        kFreeSpace = 264;
// Reader-port commands.
constexpr std::uint16_t kPoll = 1, kRegister = 2;

// Item read and write requests: the item's classes and address.
constexpr std::size_t kItemMajor = 32, kItemMinor = 36, kItemSystem = 40, kItemAxis = 44;
constexpr std::size_t kWriteType = 52, kWriteValue = 56;  // the value's frame form and its bytes
constexpr std::size_t kReadType = 32, kReadValue = 40;    // read reply: the NC's type, the value

// Program selection: part system, name length and name.
constexpr std::size_t kSelectSystem = 32, kSelectNameLength = 48, kSelectName = 52;

// Requests naming one path (folder open, file delete, free space).
constexpr std::size_t kPath = 32;
constexpr std::size_t kFreeBytes = 32;                       // free-space reply
constexpr std::size_t kListingSize = 34, kListingArea = 40;  // listing reply: bytes of entries, entries

// Alarm message and program block: the part system asked for, and the reply's text.
constexpr std::size_t kTextSystem = 32, kTextLength = 32, kAlarmText = 36;
constexpr std::size_t kBlockNumber = 36, kBlockText = 40;

// File transfers.
constexpr std::size_t kTransferMode = 32, kTransferBlock = 34, kTransferCount = 36, kTransferCancel = 38;
constexpr std::size_t kTransferToPath = 40, kTransferFromPath = 44, kTransferData = 40;

// The reader port: registration of items and the poll of their changes.
constexpr std::size_t kRegistration = 4, kReaderWord = 8;  // replies: the client's registration, 0
constexpr std::size_t kRegisterCount = 30, kRegisterEntries = 36, kRegisterEntrySize = 12;
constexpr std::size_t kEntryMajor = 0, kEntryMinor = 4, kEntrySystem = 8, kEntryAxis = 9;
constexpr std::size_t kReleaseCount = 804, kReleaseIndexes = 808;
constexpr std::size_t kRegisteredIndexes = 36;  // register reply: one index per entry
constexpr std::size_t kPollBlocks = 32, kPollFirstBlock = 34;  // poll reply: count of (offset, size, bytes) blocks
// A mirror record of the reader's data area.
constexpr std::size_t kRecordState = 8, kRecordSlot = 12, kRecordValueSize = 16, kRecordType = 20;

}  // namespace zpklink::layout
