// gstatesvc/orb/pelaro_env.cpp
#include "gstatesvc/orb/pelaro_env.h"

// Keeps at most one pending exception per environment and frees it through a deleter that spares
// the shared premade instance. Raising replaces what was stored, while Take hands it over and
// leaves the environment empty.
void PelaroExceptionDeleter::operator()(PelaroException* exception) const {
    if (exception != nullptr && !exception->IsPremade()) {
        delete exception;
    }
}

void PelaroEnv::Raise(PelaroException* exception) {
    if (exception == m_pException.get()) {
        return;   // the shared NO_MEMORY stored again
    }
    m_pException.reset(exception);
}

void PelaroEnv::RaiseSystem(PelaroSystemKind kind, std::uint32_t minor, std::uint32_t completed) {
    Raise(pelaro::make_system_exception(kind, minor, completed));
}

PelaroExceptionPtr PelaroEnv::Take() { return std::move(m_pException); }

void PelaroEnv::Clear() { m_pException.reset(); }

PelaroSystemException* PelaroEnv::SystemException() const {
    // The id prefix stands in for a runtime type check, so a class that is not a
    // PelaroSystemException must not use an id with that prefix, or the cast below would be wrong.
    if (m_pException == nullptr || !pelaro::is_system_exception_id(m_pException->RepositoryId())) {
        return nullptr;
    }
    return static_cast<PelaroSystemException*>(m_pException.get());
}

bool PelaroEnv::Holds(PelaroSystemKind kind, std::uint32_t minor, std::uint32_t completed) const {
    const PelaroSystemException* e = SystemException();
    return e != nullptr && std::string(e->RepositoryId()) == pelaro::system_exception_id(kind) &&
           e->m_nMinor == minor && e->m_nCompleted == completed;
}
