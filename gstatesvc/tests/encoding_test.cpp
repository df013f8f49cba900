// Encoding of the broker: CDR in both byte orders, bounds on what is read,
// the GIOP header, object references and their "IOR:" text, and exceptions.
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_object_ref.h"
#include "gstatesvc/tests/giop_wire.h"

#include <gtest/gtest.h>

using gstatetest::Bytes;
using gstatetest::hex_bytes;

namespace {

// Checks the broker's wire form against bytes written out by hand, with no socket and no peer.
// Most tests fill a PelaroBuffer through its Write calls and compare the bytes, or lay one over
// given bytes and look at what the readers return. Outcomes are reported through a PelaroEnv,
// which holds one exception at a time; the last tests pin down who owns that exception. Spaces in
// the hex strings only group digits, since hex_bytes drops them.
TEST(CdrEncoding, WritesLittleEndianWithAlignmentFromTheMessageStart) {
    PelaroBuffer b;
    b.BeginMessage(GIOP_Request);
    b.WriteOctet(0xAA);           // offset 12
    b.WriteUShort(0x1234);        // aligned to 14
    b.WriteULong(0x01020304);     // 16
    // The length counts the NUL, so "ab" goes out as 3.
    b.WriteString("ab");          // 20: length 3, then 'a' 'b' NUL
    b.WriteBoolean(true);         // 27
    b.WriteShort(-2);             // 28
    // The buffer ends at offset 30 and the size field leaves out the 12 header bytes, so
    // message_bytes fills in 18, or 0x12. The 00 after aa is the pad byte that brings the unsigned
    // short to offset 14.
    EXPECT_EQ(gstatetest::message_bytes(b),
              hex_bytes("47494f50 01000100 12000000  aa00 3412 04030201 03000000 616200 01 feff"));
}

// The octet at offset 6 is 0, so the size field is swapped as well: 00000010 means 16. Taken as
// little-endian it would be 256 MiB and fail the size limit.
TEST(CdrEncoding, ReadsBigEndianWhenTheByteOrderOctetIsNotOne) {
    const Bytes bytes = hex_bytes("47494f50 01000000 00000010  12345678 0004 0000 00000003 616200");
    PelaroBuffer b(bytes.data(), bytes.size());
    PelaroEnv env;
    ASSERT_TRUE(PelaroConnection::CheckHeader(b, env, PelaroReadLimits{}));
    EXPECT_TRUE(b.Swapped());
    EXPECT_TRUE(env.m_bSwapped);
    std::uint32_t u = 0;
    std::uint16_t s = 0;
    std::string text;
    // CheckHeader leaves the position at the body. The long takes 12 to 15, the short 16 and 17,
    // and the string length must skip two pad bytes to start at 20.
    ASSERT_TRUE(b.ReadULong(u) && b.ReadUShort(s) && b.ReadString(text));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(text, "ab");
}

// A 2 is not a read error: the call succeeds and yields false, so a test for non-zero in
// ReadBoolean would break this.
TEST(CdrEncoding, BooleanIsTrueOnlyForOne) {
    const Bytes bytes = {1, 2, 0};
    PelaroBuffer b(bytes.data(), bytes.size());
    bool v[3] = {};
    ASSERT_TRUE(b.ReadBoolean(v[0]) && b.ReadBoolean(v[1]) && b.ReadBoolean(v[2]));
    EXPECT_TRUE(v[0]);
    EXPECT_FALSE(v[1]);
    EXPECT_FALSE(v[2]);
}

// Every count and length is checked against what is left before allocating.
struct BadRead { const char* what; const char* hex; int kind; };
// The field kind picks the reader: 0 for a string, 1 for an octet sequence, 2 for the length of a
// sequence with 24-byte elements.
class CdrBounds : public ::testing::TestWithParam<BadRead> {};
TEST_P(CdrBounds, FailsWithMarshalAndAllocatesNothing) {
    const Bytes bytes = hex_bytes(GetParam().hex);
    PelaroBuffer b(bytes.data(), bytes.size());
    bool ok = false;
    if (GetParam().kind == 0) {
        std::string s;
        ok = b.ReadString(s);
    } else if (GetParam().kind == 1) {
        std::vector<std::uint8_t> v;
        ok = b.ReadOctetSeq(v);
    } else {
        std::uint32_t n = 0;
        ok = b.ReadSequenceLength(n, 24);
    }
    EXPECT_FALSE(ok) << GetParam().what;
    PelaroEnv env;
    // The readers take no environment. They return false, and the caller turns that into an
    // exception in a separate step, which gives the same kind, minor and completion for all of
    // these cases.
    b.RaiseReadError(env);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::MARSHAL, pelaro::kMinorReadValue, COMPLETED_MAYBE)) << GetParam().what;
}
// In the first row the length 3 is covered by three bytes, but the last is 'c' and not NUL. Length
// 0 is refused because even an empty string carries its NUL and has length 1. In the struct row
// 0x0FFFFFFF elements of 24 bytes make 6442450920 bytes, more than 32 bits can hold, with four
// bytes left. The tests are named by index because gtest names may not contain the spaces of the
// descriptions.
INSTANTIATE_TEST_SUITE_P(Reads, CdrBounds, ::testing::Values(
    BadRead{"string without its NUL", "03000000 616263", 0},
    BadRead{"string length past the end", "ffffffff 6100", 0},
    BadRead{"string of length 0", "00000000", 0},
    BadRead{"octets past the end", "05000000 01020304", 1},
    BadRead{"octet count of 4 Gi", "ffffffff", 1},
    BadRead{"struct count whose bytes overflow 32 bits", "ffffff0f 00000000", 2},
    BadRead{"long cut short", "0102", 2}),
    [](const ::testing::TestParamInfo<BadRead>& info) { return "Case" + std::to_string(info.index); });

// Each row spoils one header field: the last magic octet, the minor version (1 and 2 are both
// refused) or the size. An oversized message is NO_MEMORY while a malformed header is MARSHAL. The
// last row is little-endian 0x00200001, one byte over the 2 MiB limit.
TEST(GiopHeader, IsCheckedBeforeTheBodyIsAllocated) {
    struct Case { const char* hex; PelaroSystemKind kind; std::uint32_t minor; };
    const Case cases[] = {
        {"47494f51 01000100 00000000", PelaroSystemKind::MARSHAL, pelaro::kMinorMagic},
        {"47494f50 01010100 00000000", PelaroSystemKind::MARSHAL, pelaro::kMinorVersion},
        {"47494f50 01020100 00000000", PelaroSystemKind::MARSHAL, pelaro::kMinorVersion},
        // 3 GiB announced: refused on the header, nothing allocated.
        {"47494f50 01000100 000000c0", PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge},
        {"47494f50 01000100 01002000", PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge},
    };
    for (const Case& c : cases) {
        const Bytes bytes = hex_bytes(c.hex);
        PelaroBuffer b(bytes.data(), bytes.size());
        PelaroEnv env;
        EXPECT_FALSE(PelaroConnection::CheckHeader(b, env, PelaroReadLimits{})) << c.hex;
        EXPECT_TRUE(env.Holds(c.kind, c.minor, COMPLETED_MAYBE)) << c.hex;
        // A refused header must not have grown the buffer to the announced size.
        EXPECT_LE(b.Length(), 12u) << c.hex;
    }
    const Bytes at_limit = hex_bytes("47494f50 01000100 00002000");   // exactly 2 MiB
    PelaroBuffer b(at_limit.data(), at_limit.size());
    PelaroEnv env;
    EXPECT_TRUE(PelaroConnection::CheckHeader(b, env, PelaroReadLimits{}));
    // On success the length already covers the whole message, although only the header has been
    // supplied.
    EXPECT_EQ(b.Length(), 12u + 2u * 1024u * 1024u);
}

// The type octet 06 and a size of zero make the header the entire message.
TEST(GiopHeader, MessageErrorIsTheFixedTwelveBytes) {
    EXPECT_EQ(pelaro_message_error().Bytes(), hex_bytes("47494f50 01000106 00000000"));
}

// ---- object references ----------------------------------------------------

const char kLocalIor[] =
    "IOR:"
    "01000000" "10000000" "49444c3a6e634d6f64616c3a312e3000"   // type id
    "01000000" "00000000" "1c000000"                           // one IIOP profile of 28 bytes
    "01010000" "0a000000" "3132372e302e302e3100" "ab02"        // 1.0, "127.0.0.1", 683
    "04000000" "01000000";                                     // key: slot 1

TEST(ObjectReference, StringOfTheServantOnPort683IsByteExact) {
    PelaroObjectRef ref("IDL:ncModal:1.0", "127.0.0.1", 683, pelaro::slot_key(1));
    std::string text;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::object_to_string(ref, text, env));
    // The type id length is 16, 15 characters and a NUL. Within the profile the byte order,
    // version and pad take 4 bytes, the host length 4 and the host 10, so the port falls on offset
    // 18 without padding. Port 683 is 0x02AB, written ab02. The key length and key add 8, which
    // gives the 28 announced.
    EXPECT_EQ(text, kLocalIor);
}

TEST(ObjectReference, ReadsItsOwnTextBack) {
    PelaroObjectRef ref;
    PelaroEnv env;
    ASSERT_TRUE(pelaro::string_to_object(kLocalIor, ref, env));
    EXPECT_FALSE(ref.IsNil());
    EXPECT_EQ(ref.m_sTypeId, "IDL:ncModal:1.0");
    EXPECT_EQ(ref.m_sHost, "127.0.0.1");
    EXPECT_EQ(ref.m_nPort, 683);
    // key_slot undoes slot_key, so the slot number survives the trip through text.
    EXPECT_EQ(pelaro::key_slot(ref.m_key), 1);
}

// The empty type id is length 1 and a NUL, followed by three pad bytes and a profile count of 0.
TEST(ObjectReference, NilIsAnEmptyTypeIdAndNoProfile) {
    PelaroBuffer b;
    PelaroObjectRef().Write(b);
    EXPECT_EQ(b.Bytes(), hex_bytes("01000000 00000000 00000000"));
}

// A big-endian IIOP 1.2 reference as other brokers write it: a foreign
// profile first, then IIOP with two tagged components.
TEST(ObjectReference, TakesTheIiopProfileWithAllItsComponents) {
    PelaroBuffer inner;
    inner.WriteOctet(0);   // the profile body is big-endian
    Bytes profile = hex_bytes(
        "00 01 02 00"                  // byte order 0, IIOP 1.2, pad
        "0000000a 3132372e302e302e3100" // host
        "1f90"                          // port 8080
        "00000003 616263"               // key "abc"
        "00"                            // pad
        "00000002"                      // two components
        "00000000 00000008 00 000000 41545400"   // TAG_ORB_TYPE
        "00000001 00000004 00000000");           // TAG_CODE_SETS (cut short, opaque here)
    PelaroBuffer b;
    // The outer data is little-endian while the IIOP profile inside is big-endian, so the reader
    // has to switch order for the profile alone.
    b.WriteOctet(1);
    b.WriteString("IDL:ncModal:1.0");
    b.WriteULong(2);
    b.WriteULong(7);                       // some other profile
    // Three octets end at offset 39, so skipping this profile also means realigning to 40 before
    // the next tag.
    b.WriteOctetSeq(hex_bytes("01 02 03"));
    b.WriteULong(kTagInternetIop);
    b.WriteOctetSeq(profile);
    PelaroBuffer r(b.Data(), b.Length());
    std::uint8_t order = 0;
    // Read expects the byte order octet to be consumed already. It still counts for alignment,
    // which puts the type id length at offset 4.
    r.ReadOctet(order);
    PelaroObjectRef ref;
    PelaroEnv env;
    ASSERT_TRUE(ref.Read(r, env)) << (env.HasException() ? env.Exception()->RepositoryId() : "");
    EXPECT_FALSE(ref.IsNil());
    EXPECT_EQ(ref.m_sHost, "127.0.0.1");
    EXPECT_EQ(ref.m_nPort, 8080);
    EXPECT_EQ(ref.m_key, hex_bytes("616263"));
    EXPECT_EQ(ref.m_nIiopMinor, 2);
}

// A reference without a usable address is no error: Read succeeds, and the reference is nil even
// though its type id is not empty.
TEST(ObjectReference, WithoutAnIiopProfileIsNil) {
    PelaroBuffer b;
    b.WriteString("IDL:x:1.0");
    b.WriteULong(1);
    b.WriteULong(3);
    b.WriteOctetSeq(hex_bytes("01"));
    PelaroBuffer r(b.Data(), b.Length());
    PelaroObjectRef ref;
    PelaroEnv env;
    ASSERT_TRUE(ref.Read(r, env));
    EXPECT_TRUE(ref.IsNil());
}

// An IIOP 1.0 profile ends with the object key, so the octet 9 after it belongs to nothing. The
// failure is reported as INTERNAL, not as the MARSHAL of a short read.
TEST(ObjectReference, LeftOverBytesInTheProfileAreRefused) {
    PelaroBuffer profile;
    profile.WriteOctet(1);
    profile.WriteOctet(1);
    profile.WriteOctet(0);
    profile.WriteString("h");
    profile.WriteUShort(1);
    profile.WriteOctetSeq(hex_bytes("01"));
    profile.WriteOctet(9);   // junk
    PelaroBuffer b;
    b.WriteString("IDL:x:1.0");
    b.WriteULong(1);
    b.WriteULong(kTagInternetIop);
    b.WriteEncapsulation(profile);
    PelaroBuffer r(b.Data(), b.Length());
    PelaroObjectRef ref;
    PelaroEnv env;
    EXPECT_FALSE(ref.Read(r, env));
    ASSERT_NE(env.SystemException(), nullptr);
    EXPECT_STREQ(env.SystemException()->RepositoryId(), "IDL:omg.org/CORBA/INTERNAL:1.0");
}

// ---- exceptions -----------------------------------------------------------

TEST(SystemException, RaisedFromAReplyBodyKeepsMinorAndCompletion) {
    struct Case { const char* id; const char* stored; };
    const Case cases[] = {
        {"IDL:omg.org/CORBA/TRANSIENT:1.0", "IDL:omg.org/CORBA/TRANSIENT:1.0"},
        {"IDL:omg.org/CORBA/OBJECT_NOT_EXIST:1.0", "IDL:omg.org/CORBA/OBJECT_NOT_EXIST:1.0"},
        {"IDL:omg.org/CORBA/COMM_FAILURE:1.0", "IDL:omg.org/CORBA/COMM_FAILURE:1.0"},
        // Not one of ours: the call still failed, so it becomes UNKNOWN.
        {"IDL:omg.org/CORBA/CODESET_INCOMPATIBLE:1.0", "IDL:omg.org/CORBA/UNKNOWN:1.0"},
    };
    for (const Case& c : cases) {
        PelaroBuffer body;
        body.WriteULong(5);
        body.WriteULong(COMPLETED_NO);
        // The repository id is handed over separately, so the body starts at the minor code.
        PelaroBuffer r(body.Data(), body.Length());
        PelaroEnv env;
        PelaroRaiseSystemException(r, c.id, env);
        ASSERT_NE(env.SystemException(), nullptr) << c.id;
        EXPECT_STREQ(env.SystemException()->RepositoryId(), c.stored);
        EXPECT_EQ(env.SystemException()->m_nMinor, 5u);
        EXPECT_EQ(env.SystemException()->m_nCompleted, COMPLETED_NO);
    }
    // Two bytes cannot hold the minor code. The result is then MARSHAL and not a TRANSIENT with
    // invented values.
    const Bytes cut = {5, 0};
    PelaroBuffer r(cut.data(), cut.size());
    PelaroEnv env;
    PelaroRaiseSystemException(r, "IDL:omg.org/CORBA/TRANSIENT:1.0", env);
    EXPECT_TRUE(env.Holds(PelaroSystemKind::MARSHAL, pelaro::kMinorReadValue, COMPLETED_MAYBE));
}

TEST(SystemException, EveryClassHasItsStandardIdAndIsRecognised) {
    int count = 0;
#define CHECK_ONE(name)                                                                            \
    {                                                                                              \
        PelaroExceptionPtr e(pelaro::make_system_exception(PelaroSystemKind::name, 1, 2));          \
        EXPECT_STREQ(e->RepositoryId(), "IDL:omg.org/CORBA/" #name ":1.0");                        \
        EXPECT_TRUE(pelaro::is_system_exception_id(e->RepositoryId()));                           \
        ++count;                                                                                   \
    }
    // The list macro expands the check once per exception name, and #name builds the expected id
    // from it. A class added to the list therefore also needs the count below raised.
    PELARO_SYSTEM_EXCEPTIONS(CHECK_ONE)
#undef CHECK_ONE
    EXPECT_EQ(count, 26);
    // A user exception's id must not pass for a system one.
    EXPECT_FALSE(pelaro::is_system_exception_id(ncmodal::ncModalException::kRepositoryId));
}

int g_destroyed = 0;
struct Counted : PelaroUserException {
    ~Counted() override { ++g_destroyed; }
    const char* RepositoryId() const override { return "IDL:Counted:1.0"; }
};

// Raise takes ownership of the pointer. The second Raise destroys the first object, Take hands the
// second to the caller without destroying it, and Clear destroys the third.
TEST(Environment, HoldsOneExceptionAndDestroysTheOneItReplaces) {
    g_destroyed = 0;
    PelaroEnv env;
    env.Raise(new Counted);
    env.Raise(new Counted);
    EXPECT_EQ(g_destroyed, 1);
    PelaroExceptionPtr taken = env.Take();
    EXPECT_FALSE(env.HasException());
    taken.reset();
    EXPECT_EQ(g_destroyed, 2);
    env.Raise(new Counted);
    env.Clear();
    EXPECT_EQ(g_destroyed, 3);
}

// Reporting exhausted memory must not need memory. Both environments hand out the same object, so
// its minor and completion are those of the latest raise, and destroying an environment must leave
// it alive.
TEST(Environment, NoMemoryIsThePremadeInstanceAndOutlivesEveryEnvironment) {
    PelaroException* first = nullptr;
    {
        PelaroEnv env;
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorWriteGrow, COMPLETED_MAYBE);
        first = env.Exception();
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_NO);
        EXPECT_TRUE(env.Holds(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_NO));
    }
    PelaroEnv again;
    again.RaiseSystem(PelaroSystemKind::NO_MEMORY, 1, COMPLETED_YES);
    EXPECT_EQ(again.Exception(), first);
    EXPECT_TRUE(again.Holds(PelaroSystemKind::NO_MEMORY, 1, COMPLETED_YES));
}

// The repository id is not part of what Write produces. COMPLETED_NO is 1 on the wire.
TEST(SystemException, WritesMinorAndCompletionAsTwoUnsignedLongs) {
    PelaroBuffer b;
    PelaroEnv env;
    Pelaro_OBJECT_NOT_EXIST(pelaro::kMinorNoObject, COMPLETED_NO).Write(b, env);
    EXPECT_EQ(b.Bytes(), hex_bytes("04f2ffff 01000000"));
}

}  // namespace
