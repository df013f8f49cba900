// ncwire/codes.h
#pragma once
#include <cstdint>

// Result codes of the simulated NC, as its communication library returns them.
// 0 is success. The two time-out codes are the ones callers treat specially;
// the others are this NC's own.
namespace sim {

constexpr std::int32_t code(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kTimeOut = code(0x82020014u);       // no answer within the time-out
constexpr std::int32_t kTimeOutLink = code(0x8202000Au);   // link lost, nothing answered
constexpr std::int32_t kNoSuchItem = code(0x82010001u);    // no item at these classes
constexpr std::int32_t kReadOnly = code(0x82010002u);      // the item cannot be written
constexpr std::int32_t kBadType = code(0x82010003u);       // data type not served
constexpr std::int32_t kOutOfRange = code(0x82010004u);    // value outside the parameter's limits
constexpr std::int32_t kBadAddress = code(0x82010005u);    // machine, system or axis not present
constexpr std::int32_t kRefused = code(0x82010006u);       // write refused (injected)
constexpr std::int32_t kNoFile = code(0x82030001u);        // file or folder not found
constexpr std::int32_t kNoProgramArea = code(0x82030002u); // program memory full
constexpr std::int32_t kBadHandle = code(0x82030003u);     // handle not open
constexpr std::int32_t kBadPath = code(0x82030004u);       // not an NC path of this machine
constexpr std::int32_t kFileBusy = code(0x82030005u);      // the program is running
constexpr std::int32_t kNcRunning = code(0x80051003u);     // a program start while one runs
constexpr std::int32_t kBadArgument = code(0x82030006u);   // null or malformed argument
constexpr std::int32_t kNoHandle = code(0x82030007u);      // every handle of the client is open

}  // namespace sim
