// gstatesvc/orb/pelaro_env.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_exception.h"

#include <cstdint>
#include <memory>
#include <string>

struct PelaroExceptionDeleter {
    GSTATEORB_API void operator()(PelaroException* exception) const;
};
using PelaroExceptionPtr = std::unique_ptr<PelaroException, PelaroExceptionDeleter>;

// The environment of one call or one start-up step: the pending exception,
// who sent the request being served, and the client-side settings.
class GSTATEORB_API PelaroEnv {
public:
    PelaroEnv() = default;
    PelaroEnv(const PelaroEnv&) = delete;
    PelaroEnv& operator=(const PelaroEnv&) = delete;

    // Stores the exception (taking ownership), destroying one already stored;
    // nullptr (an exception that could not be made) leaves none.
    void Raise(PelaroException* exception);
    void RaiseSystem(PelaroSystemKind kind, std::uint32_t minor, std::uint32_t completed);
    PelaroExceptionPtr Take();
    void Clear();

    PelaroException* Exception() const { return m_pException.get(); }
    bool HasException() const { return m_pException != nullptr; }
    // The stored system exception, or nullptr.
    PelaroSystemException* SystemException() const;
    bool Holds(PelaroSystemKind kind, std::uint32_t minor, std::uint32_t completed) const;

    std::string m_sPeerAddress;          // dotted address of the request's sender
    bool m_bSwapped = false;             // the request came in big-endian order

    // Client-side settings.
    int m_nReplyTimeoutMs = -1;          // below 0: wait without limit
    int m_nSendRetries = 0;
    int m_nRetryPauseMs = 0;
    int m_nBindToMatchingAdapter = 0;
    int m_nConnectTimeoutMs = -1;        // 0 or below: 50 ms
    int m_nForwardCount = 0;             // forwards and closes followed in this call

private:
    PelaroExceptionPtr m_pException;
};
