// gstatesvc/orb/pelaro_object_ref.cpp
#include "gstatesvc/orb/pelaro_object_ref.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"

#include <new>

// Turns object references into bytes and text and back. Write produces a type id and a list of
// tagged profiles, and Read accepts the same layout, using read_iiop_profile for the body of each
// candidate profile. object_to_string and string_to_object wrap those two in hex text, with a
// leading byte-order octet that must be handled before the reference itself. slot_key and key_slot
// convert between an adapter slot number and the object key that travels inside a reference.
PelaroObjectRef::PelaroObjectRef(std::string type_id, std::string host, std::uint16_t port,
                                 std::vector<std::uint8_t> key)
    : m_sTypeId(std::move(type_id)), m_sHost(std::move(host)), m_nPort(port), m_key(std::move(key)),
      m_bNil(false) {}

void PelaroObjectRef::Write(PelaroBuffer& buffer) const {
    if (m_bNil) {
        // A nil reference is marked by its profile count of zero: Read then takes no profile and
        // ends up nil again.
        buffer.WriteString("");
        buffer.WriteULong(0);
        return;
    }
    buffer.WriteString(m_sTypeId);
    buffer.WriteULong(1);
    buffer.WriteULong(kTagInternetIop);
    // The body is built in its own buffer because CDR alignment inside an encapsulation counts
    // from its own first octet, not from the outer message.
    PelaroBuffer profile(512);
    profile.WriteOctet(1);   // little-endian
    profile.WriteOctet(1);   // IIOP 1.0
    profile.WriteOctet(0);
    profile.WriteString(m_sHost);
    profile.WriteUShort(m_nPort);
    profile.WriteOctetSeq(m_key);
    buffer.WriteEncapsulation(profile);
}

namespace {

// One IIOP profile body; false when it is not one we can use.
bool read_iiop_profile(PelaroBuffer& profile, PelaroObjectRef& ref, PelaroEnv& env, bool& unusable) {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    if (!profile.ReadOctet(major) || !profile.ReadOctet(minor)) {
        profile.RaiseReadError(env);
        return false;
    }
    // False with unusable set means "skip this profile", with no exception raised; false without
    // it means env holds an exception and the whole read must fail.
    if (major != 1) {
        unusable = true;
        return false;
    }
    std::string host;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> key;
    if (!profile.ReadString(host) || !profile.ReadUShort(port) || !profile.ReadOctetSeq(key)) {
        profile.RaiseReadError(env);
        return false;
    }
    if (minor >= 1) {
        // Every tagged component is read (and dropped): references of
        // IIOP 1.1 and later commonly carry several.
        std::uint32_t components = 0;
        // A component takes at least 8 bytes: a four-byte tag and a four-byte length.
        if (!profile.ReadSequenceLength(components, 8)) {
            profile.RaiseReadError(env);
            return false;
        }
        for (std::uint32_t i = 0; i < components; ++i) {
            std::uint32_t tag = 0;
            std::vector<std::uint8_t> data;
            if (!profile.ReadULong(tag) || !profile.ReadOctetSeq(data)) {
                profile.RaiseReadError(env);
                return false;
            }
        }
    }
    // Bytes left over are an error, so a 1.0 profile with anything behind its key is refused.
    if (profile.Remaining() != 0) {
        env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorReadValue, COMPLETED_MAYBE);
        return false;
    }
    // Nothing is stored before every check has passed; the type id and the nil flag are left to
    // Read.
    ref.m_sHost = std::move(host);
    ref.m_nPort = port;
    ref.m_key = std::move(key);
    ref.m_nIiopMinor = minor;
    return true;
}

}  // namespace

bool PelaroObjectRef::Read(PelaroBuffer& buffer, PelaroEnv& env) {
    std::string type_id;
    std::uint32_t profiles = 0;
    if (!buffer.ReadString(type_id) || !buffer.ReadSequenceLength(profiles, 8)) {
        buffer.RaiseReadError(env);
        return false;
    }
    // Filled apart from *this, so a failed read leaves the old reference as it was.
    PelaroObjectRef result;
    result.m_sTypeId = type_id;
    bool taken = false;
    for (std::uint32_t i = 0; i < profiles; ++i) {
        std::uint32_t tag = 0;
        PelaroBuffer data(0);
        // The body is read even for a profile that will be skipped, since that moves buffer on to
        // the next tag.
        if (!buffer.ReadULong(tag) || !buffer.ReadEncapsulation(data)) {
            buffer.RaiseReadError(env);
            return false;
        }
        if (taken || tag != kTagInternetIop) {
            continue;
        }
        bool unusable = false;
        // With profiles of tag 1, IIOP 2.0 and IIOP 1.2 in that order, the first is passed over by
        // its tag, the second is unusable and the third is taken.
        if (read_iiop_profile(data, result, env, unusable)) {
            taken = true;
        } else if (!unusable) {
            return false;
        }
    }
    result.m_bNil = !taken;
    *this = std::move(result);
    return true;
}

namespace pelaro {

// Slot 300 gives the octets 44, 1, 0, 0, and key_slot computes 44 + 1 * 256 = 300 from them.
std::vector<std::uint8_t> slot_key(std::uint32_t slot) {
    return {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8),
            static_cast<std::uint8_t>(slot >> 16), static_cast<std::uint8_t>(slot >> 24)};
}

// Octets after the fourth are ignored. Slots run from 0 to 4999, so a key holding 5000 gives -1.
int key_slot(const std::vector<std::uint8_t>& key) {
    if (key.size() < 4) {
        return -1;
    }
    const std::uint32_t slot = static_cast<std::uint32_t>(key[0]) | static_cast<std::uint32_t>(key[1]) << 8 |
                               static_cast<std::uint32_t>(key[2]) << 16 |
                               static_cast<std::uint32_t>(key[3]) << 24;
    return slot < static_cast<std::uint32_t>(kObjectSlots) ? static_cast<int>(slot) : -1;
}

bool object_to_string(const PelaroObjectRef& ref, std::string& text, PelaroEnv& env) {
    PelaroBuffer buffer(512);
    // The order octet goes into the same buffer as the reference, so alignment counts from it;
    // string_to_object reads it from the same place.
    buffer.WriteOctet(1);
    ref.Write(buffer);
    if (buffer.WriteFailed()) {
        buffer.RaiseWriteError(env);
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    try {
        std::string out;
        out.reserve(4 + 2 * buffer.Length());
        out = "IOR:";
        for (std::size_t i = 0; i < buffer.Length(); ++i) {
            // Byte 47 is written as "2f": 47 >> 4 is 2 and 47 & 15 is 15.
            out += kDigits[buffer.Data()[i] >> 4];
            out += kDigits[buffer.Data()[i] & 15];
        }
        text = std::move(out);
    } catch (const std::bad_alloc&) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, kMinorReferenceText, COMPLETED_NO);
        return false;
    }
    return true;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool string_to_object(const std::string& text, PelaroObjectRef& ref, PelaroEnv& env) {
    // Six characters are the prefix and one byte. The even length guarantees that text[i + 1]
    // exists for every pair below.
    if (text.size() < 6 || text.compare(0, 4, "IOR:") != 0 || text.size() % 2 != 0) {
        env.RaiseSystem(PelaroSystemKind::BAD_PARAM, kMinorReadValue, COMPLETED_NO);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() - 4) / 2);
    for (std::size_t i = 4; i < text.size(); i += 2) {
        const int hi = hex_value(text[i]);
        const int lo = hex_value(text[i + 1]);
        if (hi < 0 || lo < 0) {
            env.RaiseSystem(PelaroSystemKind::BAD_PARAM, kMinorReadValue, COMPLETED_NO);
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    PelaroBuffer buffer(bytes.data(), bytes.size());
    std::uint8_t order = 1;
    if (!buffer.ReadOctet(order)) {
        buffer.RaiseReadError(env, COMPLETED_NO);
        return false;
    }
    // This must come before Read, whose first item already starts with a multi-byte length.
    buffer.SetSwapped(order != 1);
    return ref.Read(buffer, env);
}

}  // namespace pelaro
