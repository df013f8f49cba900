// gstatesvc/nc_modal_servant.h
#pragma once
#include "gstatesvc/nc_modal_skeleton.h"

namespace gstatesvc {

class LivenessTable;
class ModalAreaManager;
struct DeviceTable;
struct ModalArea;

// ncModal as the service carries it out: each call writes into the modal-data
// area of the caller (named by its network address).
class NcModalServant : public NcModalSkeleton {
public:
    static constexpr int kMaxItems = 512;

    NcModalServant(PelaroAdapter* adapter, DeviceTable& table, ModalAreaManager& areas, LivenessTable& liveness);
    ~NcModalServant() override;

    std::int32_t modalFirstRegist(const std::string& name, std::int32_t itemCount, std::int32_t areaSize,
                                  std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                  const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    std::int32_t modalFirstRegist1(std::int32_t tag, std::int32_t itemCount, std::int32_t areaSize,
                                   std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                   const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    std::int32_t modalGetConfig(std::int32_t itemCount, std::int32_t reserved, std::int16_t aliveCount,
                                std::int32_t& grantedCount, std::int32_t& areaSize, PelaroEnv& env) override;
    void modalNormalRegist(const std::string& name, const ncmodal::ModalItemSeq& items,
                           const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    void modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items, const ncmodal::OctetSeq& data,
                            PelaroEnv& env) override;
    void modalBulkSend(const std::string& name, const std::string& label, const ncmodal::BulkItemSeq& items,
                       const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    void modalBulkSend1(std::int32_t tag, const std::string& label, const ncmodal::BulkItemSeq& items,
                        const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    void modalBulkSend2(std::int32_t tag, const std::string& label, const ncmodal::BulkItem2Seq& items,
                        const ncmodal::OctetSeq& data, PelaroEnv& env) override;
    void modalAreaFree(const std::string& name, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) override;
    void modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) override;
    std::int32_t pcShutdown(std::int32_t mode, PelaroEnv& env) override;

private:
    // The caller's area, or null with exception code 0 in env.
    ModalArea* Area(PelaroEnv& env, std::int32_t size);
    // What the registration and both bulk sends do around their items: the
    // table lock, the caller's area, each item handed to `write` with its
    // place in the data block (write gives how far the place moves on), then
    // the tag and, for a send, the caller's liveness.
    enum class Liveness { Kept, Refreshed };
    template <typename Items, typename Write>
    void WriteItems(std::int32_t tag, const Items& items, PelaroEnv& env, Liveness liveness, Write write);

    DeviceTable& m_table;
    ModalAreaManager& m_areas;
    LivenessTable& m_liveness;
};

}  // namespace gstatesvc
