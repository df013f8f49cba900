// gstatesvc/nc_modal_types.h
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The data types of the interface ncModal (see ncModal.idl).
namespace ncmodal {

constexpr const char* kInterfaceId = "IDL:ncModal:1.0";

struct ModalItem {
    std::int32_t id = 0;              // entry index in the low 16 bits
    std::int16_t attribute = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t registrationWord = 0;
    std::uint32_t sendWord = 0;
    bool operator==(const ModalItem&) const = default;
};

struct BulkItem {
    std::int32_t id = 0;
    std::int32_t value = 0;
    bool operator==(const BulkItem&) const = default;
};

struct BulkItem2 {
    std::int32_t id = 0;
    std::uint16_t sequence = 0;
    std::uint16_t attribute = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t length = 0;
    std::int32_t registrationWord = 0;
    std::uint32_t sendWord = 0;
    bool operator==(const BulkItem2&) const = default;
};

using ModalItemSeq = std::vector<ModalItem>;
using BulkItemSeq = std::vector<BulkItem>;
using BulkItem2Seq = std::vector<BulkItem2>;
using ItemIdSeq = std::vector<std::int32_t>;
using OctetSeq = std::vector<std::uint8_t>;

// The entry index an item id names.
inline int entry_index(std::int32_t id) { return static_cast<int>(static_cast<std::uint32_t>(id) & 0xFFFFu); }

}  // namespace ncmodal
