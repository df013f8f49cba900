// zpklink/result_codes.h
#pragma once

// Result codes of the exports. They are returned as int; the values are those
// the callers compare against, so they never change.
namespace zpklink::code {

// Gives the library's failures as signed ints made from 32-bit patterns. The patterns passed to
// Make all have their top bit set, so they come out negative: 0x80000096 becomes -2147483498. With
// kOk at 0 no code is positive, which keeps them apart from kCacheMiss (1), the value CachedRead
// returns through the same int.
constexpr int Make(unsigned value) { return static_cast<int>(value); }

constexpr int kOk = 0;

// Typed values.
constexpr int kValueTooLong = Make(0x80000096);
constexpr int kValueUnknownType = Make(0x80000097);
constexpr int kValueNoConversion = Make(0x80000099);
constexpr int kValueBadByte = Make(0x8000009a);

// Control calls and the machine table.
constexpr int kIoctlUnknownCode = Make(0x80020132);
constexpr int kIoctlBadArgument = Make(0x80020133);
constexpr int kIoctlNotTcp = Make(0x80020190);

// Data items and NC commands.
constexpr int kReadNotFound = Make(0x80040190);
constexpr int kReadNullValue = Make(0x80040196);
constexpr int kWriteNotFound = Make(0x80040290);
constexpr int kWriteNullValue = Make(0x80040297);
constexpr int kWriteNotTcp = Make(0x8004029e);
constexpr int kPlcNotFound = Make(0x80050990);
constexpr int kBlockNotTcp = Make(0x80050c03);
constexpr int kBlockNotFound = Make(0x80050c90);
constexpr int kBlockBadRecord = Make(0x80050c93);
constexpr int kBlockBadType = Make(0x80050c94);
constexpr int kAlarmBadClass = Make(0x80050d01);
constexpr int kAlarmNotTcp = Make(0x80050d03);
constexpr int kAlarmNoMessage = Make(0x80050d04);   // an NC status read as success
constexpr int kAlarmNotFound = Make(0x80050d90);
constexpr int kAlarmBadRecord = Make(0x80050d93);
constexpr int kAlarmBadType = Make(0x80050d94);
constexpr int kSelectNullRecord = Make(0x80051002);
constexpr int kSelectLocalPath = Make(0x80051006);
constexpr int kSelectNotFound = Make(0x80051090);
constexpr int kSelectBadSize = Make(0x80051094);

// Directories and file operations.
constexpr int kDirAlreadyOpen = Make(0x80030101);
constexpr int kDirBadLine = Make(0x80030103);
// Callers compare the whole number, so a low byte has no meaning of its own: 0x90 ends this code,
// but also kReadNotFound and kIoctlNotTcp.
constexpr int kDirNotOpen = Make(0x80030190);
constexpr int kDirNullFolder = Make(0x80030191);
constexpr int kDirTooSmall = Make(0x80030194);
constexpr int kDirBadPath = Make(0x8003019b);
constexpr int kDirNoLocalFolder = Make(0x800301a2);
// Has the same value as kAlarmNotTcp, so the number alone does not tell the two apart and one
// switch cannot have a case for each.
constexpr int kDirRefused = Make(0x80050d03);   // the NC refused the listing
constexpr int kDeleteFailed = Make(0x80030202);
constexpr int kDeleteNoFile = Make(0x800302a1);
constexpr int kDeleteNullPath = Make(0x80030242);
constexpr int kDeleteBadPath = Make(0x8003029b);
constexpr int kRenameNoFolder = Make(0x80030305);
constexpr int kRenameNoFolderLocal = Make(0x80030306);
constexpr int kRenameNull = Make(0x80030342);
constexpr int kRenameTooLong = Make(0x80030348);
constexpr int kDiskNullOrNotTcp = Make(0x80030691);
constexpr int kDiskBadPath = Make(0x8003069b);
constexpr int kDiskLocalFailed = Make(0x800306a8);
constexpr int kDriveListBuffer = Make(0x80030701);

// File transfers and copies.
constexpr int kCopyFolderTarget = Make(0x80030401);
constexpr int kCopyTargetExists = Make(0x80030402);
constexpr int kCopyAcrossChannel = Make(0x80030495);
constexpr int kCopyBadPath = Make(0x8003049b);
constexpr int kCopyNoSource = Make(0x800304a1);
constexpr int kCopyNoTarget = Make(0x800304a2);
constexpr int kCopyReadFailed = Make(0x800304a5);
constexpr int kCopyFailed = Make(0x800304a6);
constexpr int kCopyFolderNeedsName = Make(0x800304a7);
constexpr int kCopyBadLocal = Make(0x800304a8);

// Tool-life data.
constexpr int kToolGroupNotTcp = Make(0x80041090);
constexpr int kToolNotTcp = Make(0x80041190);

// Background reader.
constexpr int kReaderRunning = Make(0x82020001);
// Comes from both directions: Stop gives it when no reader runs, and Start gives it when the
// system refuses a new thread.
constexpr int kReaderNotRunning = Make(0x82020002);
// kezCommActivate gives this for a mode outside 0 to 4, but only after the machine's kind and
// connection are checked: for a machine that is not TCP, even mode 9 returns kOk.
constexpr int kReaderBadMode = Make(0x82020033);

// Connections, locks and transport.
constexpr int kNoConnection = Make(0x81018001);
// kezCommActivate gives this when the address matches no entry of the machine table, before it
// takes the machine's lock. An entry that exists but yields no lease gives kNoConnection.
constexpr int kReaderNotConfigured = Make(0x82020004);
constexpr int kLockOrTransport = Make(0x82020014);
constexpr int kSocketsNotStarted = Make(0x82020034);
constexpr int kNoMasterNc = Make(0x82030001);
constexpr int kChannelFailed = Make(0x82040000);
constexpr int kChannelNull = Make(0x82040001);

constexpr int kSocketCreate = Make(0x91040000);
constexpr int kConnectFailed = Make(0x91060001);
constexpr int kConnectTimeout = Make(0x91060004);
// The address is on this computer and another user's program listens there.
constexpr int kConnectNotOwnListener = Make(0x91060005);
constexpr int kSendFailed = Make(0x91070002);
constexpr int kReceiveFailed = Make(0x91080001);
constexpr int kReceiveTimeout = Make(0x91080004);

}  // namespace zpklink::code
