// zpklink/result_codes.h
#pragma once

// Result codes of the exports. They are returned as int; the values are those
// the callers compare against, so they never change.
namespace zpklink::code {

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

// Drive list.
constexpr int kDriveListBuffer = Make(0x80030701);

// Connections, locks and transport.
constexpr int kNoConnection = Make(0x81018001);
constexpr int kReaderNotConfigured = Make(0x82020004);
constexpr int kLockOrTransport = Make(0x82020014);
constexpr int kSocketsNotStarted = Make(0x82020034);
constexpr int kNoMasterNc = Make(0x82030001);
constexpr int kChannelFailed = Make(0x82040000);
constexpr int kChannelNull = Make(0x82040001);

constexpr int kSocketCreate = Make(0x91040000);
constexpr int kConnectFailed = Make(0x91060001);
constexpr int kConnectTimeout = Make(0x91060004);
constexpr int kSendFailed = Make(0x91070002);
constexpr int kReceiveFailed = Make(0x91080001);
constexpr int kReceiveTimeout = Make(0x91080004);

}  // namespace zpklink::code
