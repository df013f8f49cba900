// gstatesvc/testpeers/modal_test_servant.h
#pragma once
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/testpeers/call_log.h"

namespace gstatetest {

// A servant of the ncModal wire form on our broker that only records what it
// receives, so tests can compare it with what a peer sent.
class ModalTestServant : public PelaroServant {
public:
    void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                  PelaroEnv& env) override;
    CallLog m_log;
};

}  // namespace gstatetest
