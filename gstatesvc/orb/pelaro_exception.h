// gstatesvc/orb/pelaro_exception.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <cstdint>
#include <memory>
#include <string>

class PelaroBuffer;
class PelaroEnv;

// Completion status of a system exception, as it travels on the wire.
enum PelaroCompletion : std::uint32_t {
    COMPLETED_YES = 0,
    COMPLETED_NO = 1,
    COMPLETED_MAYBE = 2,
};

// Every broker failure is one of these objects, left in the caller's
// environment; no broker routine throws.
class GSTATEORB_API PelaroException {
public:
    virtual ~PelaroException();
    virtual const char* RepositoryId() const = 0;
    // The shared NO_MEMORY instance is never freed.
    virtual bool IsPremade() const { return false; }
};

class GSTATEORB_API PelaroSystemException : public PelaroException {
public:
    PelaroSystemException(std::uint32_t minor, std::uint32_t completed)
        : m_nMinor(minor), m_nCompleted(completed) {}
    // Minor code and completion status as two unsigned longs.
    void Write(PelaroBuffer& buffer, PelaroEnv& env) const;

    std::uint32_t m_nMinor = 0;
    std::uint32_t m_nCompleted = COMPLETED_NO;
};

class GSTATEORB_API PelaroUserException : public PelaroException {};

// The user exception of the interface ncModal (its id is at IDL file
// scope). The C++ class sits in a namespace so that code generated from the
// same IDL by other brokers can live beside it.
namespace ncmodal {
class GSTATEORB_API ncModalException : public PelaroUserException {
public:
    explicit ncModalException(std::uint32_t code) : m_nCode(code) {}
    const char* RepositoryId() const override;
    static const char* const kRepositoryId;

    std::uint32_t m_nCode = 0;
};
}  // namespace ncmodal

// The 26 standard system exceptions, one class each.
#define PELARO_SYSTEM_EXCEPTIONS(X) X(COMM_FAILURE) PELARO_SYSTEM_EXCEPTIONS_BUT_COMM_FAILURE(X)
#define PELARO_SYSTEM_EXCEPTIONS_BUT_COMM_FAILURE(X)                                            \
    X(UNKNOWN) X(BAD_PARAM) X(NO_MEMORY) X(IMP_LIMIT) X(INV_OBJREF)                             \
    X(NO_PERMISSION) X(INTERNAL) X(MARSHAL) X(INITIALIZE) X(NO_IMPLEMENT) X(BAD_TYPECODE)      \
    X(BAD_OPERATION) X(NO_RESOURCES) X(NO_RESPONSE) X(NO_PERSIST_STORE) X(BAD_INV_ORDER)        \
    X(TRANSIENT) X(FREE_MEM) X(INV_IDENT) X(INV_FLAG) X(INTF_REPOS) X(BAD_CONTEXT)              \
    X(OBJ_ADAPTER) X(DATA_CONVERSION) X(OBJECT_NOT_EXIST)

enum class PelaroSystemKind {
#define PELARO_KIND_ENUM(name) name,
    PELARO_SYSTEM_EXCEPTIONS(PELARO_KIND_ENUM)
#undef PELARO_KIND_ENUM
};

#define PELARO_DECLARE_SYSTEM_EXCEPTION(name)                                     \
    class GSTATEORB_API Pelaro_##name : public PelaroSystemException {            \
    public:                                                                        \
        using PelaroSystemException::PelaroSystemException;                        \
        const char* RepositoryId() const override;                                 \
        static const char* const kRepositoryId;                                    \
    };
PELARO_SYSTEM_EXCEPTIONS_BUT_COMM_FAILURE(PELARO_DECLARE_SYSTEM_EXCEPTION)
#undef PELARO_DECLARE_SYSTEM_EXCEPTION

// COMM_FAILURE also carries a text and a number; neither goes on the wire.
class GSTATEORB_API Pelaro_COMM_FAILURE : public PelaroSystemException {
public:
    using PelaroSystemException::PelaroSystemException;
    const char* RepositoryId() const override;
    static const char* const kRepositoryId;

    std::string m_sText = "unknown";   // at most 63 characters
    std::uint16_t m_nNumber = 0;
};

namespace pelaro {

// The broker's own minor codes are negative numbers sent as unsigned.
constexpr std::uint32_t minor_code(int value) { return static_cast<std::uint32_t>(value); }

constexpr std::uint32_t kMinorArmListener = minor_code(-2286);
constexpr std::uint32_t kMinorWorkerCountText = minor_code(-3576);
constexpr std::uint32_t kMinorPortRange = minor_code(-3578);
constexpr std::uint32_t kMinorOrbObject = minor_code(-3838);
constexpr std::uint32_t kMinorReferenceText = minor_code(-3835);
constexpr std::uint32_t kMinorAdapterObject = minor_code(-3583);
constexpr std::uint32_t kMinorObjectKey = minor_code(-3326);
constexpr std::uint32_t kMinorObjectReference = minor_code(-3325);
constexpr std::uint32_t kMinorMessageTooLarge = minor_code(-3065);
constexpr std::uint32_t kMinorReadValue = minor_code(-2815);   // MARSHAL and NO_MEMORY
constexpr std::uint32_t kMinorWriteGrow = minor_code(-2814);
constexpr std::uint32_t kMinorWorkerArray = minor_code(-2559);
constexpr std::uint32_t kMinorServerConnection = minor_code(-2290);
constexpr std::uint32_t kMinorClientConnection = minor_code(-2289);
constexpr std::uint32_t kMinorReceive = minor_code(-2292);
constexpr std::uint32_t kMinorSendRequest = minor_code(-2293);
constexpr std::uint32_t kMinorUnreachable = minor_code(-2301);  // also TRANSIENT, NO_RESOURCES
constexpr std::uint32_t kMinorUnexpectedMessage = minor_code(-3067);
constexpr std::uint32_t kMinorPeerClosed = minor_code(-3068);
constexpr std::uint32_t kMinorReplyTimeout = minor_code(-3834);
constexpr std::uint32_t kMinorRequestHeader = minor_code(-3071);
constexpr std::uint32_t kMinorWakeReset = minor_code(-2046);
constexpr std::uint32_t kMinorQueue = minor_code(-767);
constexpr std::uint32_t kMinorRequestId = minor_code(-3066);
constexpr std::uint32_t kMinorVersion = minor_code(-3069);
constexpr std::uint32_t kMinorMagic = minor_code(-3070);
constexpr std::uint32_t kMinorStub = 0xFFFF0000u;
constexpr std::uint32_t kMinorStartup = minor_code(-2303);
constexpr std::uint32_t kMinorBind = minor_code(-2300);        // also NO_RESOURCES
constexpr std::uint32_t kMinorListen = minor_code(-2299);
constexpr std::uint32_t kMinorLoopWait = minor_code(-2298);
constexpr std::uint32_t kMinorThreadStart = minor_code(-1791);
constexpr std::uint32_t kMinorWakeCreate = minor_code(-1788);
constexpr std::uint32_t kMinorBufferSize = minor_code(-2287);
constexpr std::uint32_t kMinorSocketOptions = minor_code(-2288);
constexpr std::uint32_t kMinorHostLookup = minor_code(-2295); // TRANSIENT, OBJECT_NOT_EXIST
constexpr std::uint32_t kMinorBadOperation = minor_code(-3324);
constexpr std::uint32_t kMinorNoObject = minor_code(-3580);
// Our own: a call that was forwarded or closed more often than we follow.
constexpr std::uint32_t kMinorTooManyForwards = minor_code(-2302);

// "IDL:omg.org/CORBA": every standard system exception id begins with it.
constexpr const char kSystemExceptionPrefix[] = "IDL:omg.org/CORBA";

GSTATEORB_API bool is_system_exception_id(const char* repository_id);
// The exception of that kind, or nullptr when it cannot be made. NO_MEMORY is
// always the shared instance.
GSTATEORB_API PelaroSystemException* make_system_exception(PelaroSystemKind kind,
                                                           std::uint32_t minor,
                                                           std::uint32_t completed);
GSTATEORB_API const char* system_exception_id(PelaroSystemKind kind);

}  // namespace pelaro

// Reads minor and completion from the buffer and stores the exception the
// repository id names; an id that names none of the 26 is kept as UNKNOWN so
// the caller still learns that the call failed.
GSTATEORB_API void PelaroRaiseSystemException(PelaroBuffer& buffer, const char* repository_id,
                                              PelaroEnv& env);
