// gstatesvc/nc_modal_stub.h
#pragma once
#include <string>

#include "gstatesvc/nc_modal_types.h"
#include "gstatesvc/orb/pelaro_object_ref.h"

// Gives callers typed methods for the remote operations of ncModal, each of which marshals its
// arguments and sends them to the object that m_target refers to. Methods returning a long wait
// for a reply, while the void ones are oneway and bring back no results. Every call reports
// through the PelaroEnv passed in, so the caller must look there before relying on a result.
class PelaroEnv;

// The caller's proxy of an ncModal object. Failures leave their exception in
// env; two-way calls then return 0.
class NcModalStub {
public:
    // Takes the reference by value and moves it in, so the stub keeps a copy of its own.
    explicit NcModalStub(PelaroObjectRef target) : m_target(std::move(target)) {}
    virtual ~NcModalStub() = default;

    virtual std::int32_t modalFirstRegist(const std::string& name, std::int32_t itemCount, std::int32_t areaSize,
                                          std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                          const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual std::int32_t modalFirstRegist1(std::int32_t tag, std::int32_t itemCount, std::int32_t areaSize,
                                           std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                           const ncmodal::OctetSeq& data, PelaroEnv& env);
    // grantedCount and areaSize are replaced only when the whole reply was read; after an
    // exception they keep the values passed in.
    virtual std::int32_t modalGetConfig(std::int32_t itemCount, std::int32_t reserved, std::int16_t aliveCount,
                                        std::int32_t& grantedCount, std::int32_t& areaSize, PelaroEnv& env);
    virtual void modalNormalRegist(const std::string& name, const ncmodal::ModalItemSeq& items,
                                   const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual void modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items,
                                    const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual void modalBulkSend(const std::string& name, const std::string& label, const ncmodal::BulkItemSeq& items,
                               const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual void modalBulkSend1(std::int32_t tag, const std::string& label, const ncmodal::BulkItemSeq& items,
                                const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual void modalBulkSend2(std::int32_t tag, const std::string& label, const ncmodal::BulkItem2Seq& items,
                                const ncmodal::OctetSeq& data, PelaroEnv& env);
    virtual void modalAreaFree(const std::string& name, const ncmodal::ItemIdSeq& ids, PelaroEnv& env);
    virtual void modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv& env);
    virtual std::int32_t pcShutdown(std::int32_t mode, PelaroEnv& env);

    // Refers to the stub's own member, so it must not be used after the stub is gone.
    const PelaroObjectRef& Target() const { return m_target; }

private:
    // Handed to each call as a non-const reference, and read again for every request, including
    // the one after a forward.
    PelaroObjectRef m_target;
};
