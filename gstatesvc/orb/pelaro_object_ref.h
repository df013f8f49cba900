// gstatesvc/orb/pelaro_object_ref.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <cstdint>
#include <string>
#include <vector>

class PelaroBuffer;
class PelaroEnv;

constexpr std::uint32_t kTagInternetIop = 0;
constexpr int kObjectSlots = 5000;

// An interoperable object reference with one IIOP profile: the type id, the
// host and port to connect to and the object key to send.
class GSTATEORB_API PelaroObjectRef {
public:
    PelaroObjectRef() = default;
    PelaroObjectRef(std::string type_id, std::string host, std::uint16_t port,
                    std::vector<std::uint8_t> key);

    bool IsNil() const { return m_bNil; }
    // The reference as it goes on the wire (type id, one IIOP 1.0 profile).
    void Write(PelaroBuffer& buffer) const;
    // Reads a reference; the first IIOP 1.x profile is taken, the others are
    // skipped, no usable profile gives a nil reference. False with the
    // exception in env when the reference cannot be read.
    bool Read(PelaroBuffer& buffer, PelaroEnv& env);

    std::string m_sTypeId;
    std::string m_sHost;
    std::uint16_t m_nPort = 0;
    std::vector<std::uint8_t> m_key;
    std::uint8_t m_nIiopMinor = 0;   // version of the profile that was read
    bool m_bNil = true;
};

namespace pelaro {

// The 4-octet key of an adapter slot: its number, little-endian.
GSTATEORB_API std::vector<std::uint8_t> slot_key(std::uint32_t slot);
// The slot a key names, or -1 when it names none.
GSTATEORB_API int key_slot(const std::vector<std::uint8_t>& key);

// "IOR:" and two lower-case hex digits per byte of the encapsulated reference.
GSTATEORB_API bool object_to_string(const PelaroObjectRef& ref, std::string& text, PelaroEnv& env);
GSTATEORB_API bool string_to_object(const std::string& text, PelaroObjectRef& ref, PelaroEnv& env);

}  // namespace pelaro
