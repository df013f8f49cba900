// gstatesvc/nc_modal_skeleton.h
#pragma once
#include <map>
#include <string>

#include "gstatesvc/nc_modal_types.h"
#include "gstatesvc/orb/pelaro_adapter.h"

// Declares the receiving side of the interface: a servant base class with one virtual method and
// one Dispatch routine for each operation, and the helpers that move arguments in and out of a
// buffer. A request enters through Dispatch, which finds the routine by name; the routine unpacks
// the arguments with an ArgReader and calls the virtual method that the derived class supplies.
// Failures travel in the PelaroEnv handed through all these calls, not as C++ exceptions.
class PelaroBuffer;
class PelaroEnv;

// The server half of ncModal: reads a request's arguments, calls the
// implementation and writes its reply.
class NcModalSkeleton : public PelaroServant {
public:
    // With activate, the object takes the adapter's next free object key.
    NcModalSkeleton(PelaroAdapter* adapter, bool activate);
    // Takes the object off the adapter, but only if the constructor managed to activate it.
    ~NcModalSkeleton() override;
    // The adapter is given the address of this very object, and the destructor deactivates by that
    // address, so a copy would have no activation of its own.
    NcModalSkeleton(const NcModalSkeleton&) = delete;
    NcModalSkeleton& operator=(const NcModalSkeleton&) = delete;

    // An operation name not in the table raises BAD_OPERATION. reply may be null, in which case no
    // results are written.
    void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                  PelaroEnv& env) override;

    // The returned value reaches the client only when env holds no exception; otherwise the
    // exception is answered in its place.
    virtual std::int32_t modalFirstRegist(const std::string& name, std::int32_t itemCount, std::int32_t areaSize,
                                          std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                          const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual std::int32_t modalFirstRegist1(std::int32_t tag, std::int32_t itemCount, std::int32_t areaSize,
                                           std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                           const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    // grantedCount and areaSize go into the reply after the result, in this order.
    virtual std::int32_t modalGetConfig(std::int32_t itemCount, std::int32_t reserved, std::int16_t aliveCount,
                                        std::int32_t& grantedCount, std::int32_t& areaSize, PelaroEnv& env) = 0;
    // The void operations are oneway: their dispatch routines write no reply and clear whatever
    // the implementation raised in env.
    virtual void modalNormalRegist(const std::string& name, const ncmodal::ModalItemSeq& items,
                                   const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual void modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items,
                                    const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual void modalBulkSend(const std::string& name, const std::string& label, const ncmodal::BulkItemSeq& items,
                               const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual void modalBulkSend1(std::int32_t tag, const std::string& label, const ncmodal::BulkItemSeq& items,
                                const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual void modalBulkSend2(std::int32_t tag, const std::string& label, const ncmodal::BulkItem2Seq& items,
                                const ncmodal::OctetSeq& data, PelaroEnv& env) = 0;
    virtual void modalAreaFree(const std::string& name, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) = 0;
    virtual void modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) = 0;
    virtual std::int32_t pcShutdown(std::int32_t mode, PelaroEnv& env) = 0;

    // All routines have the same signature so that one table can hold them; the oneway ones leave
    // out unused.
    void Dispatch_modalFirstRegist(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalFirstRegist1(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalGetConfig(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalNormalRegist(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalNormalRegist1(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalBulkSend(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalBulkSend1(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalBulkSend2(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalAreaFree(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_modalAreaFree1(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);
    void Dispatch_pcShutdown(PelaroBuffer& in, PelaroBuffer* out, PelaroEnv& env);

private:
    using Routine = void (NcModalSkeleton::*)(PelaroBuffer&, PelaroBuffer*, PelaroEnv&);
    // False when the name is already present.
    bool AddOperation(const char* name, Routine routine);

    // Filled once in the constructor; Dispatch only looks names up in it.
    std::map<std::string, Routine> m_operations;
    // Null unless the activation succeeded. The adapter is not owned and must outlive this object,
    // whose destructor still calls it.
    PelaroAdapter* m_pAdapter = nullptr;
};

namespace ncmodal {

// CDR writes of the interface's sequences, shared by skeleton and stub.
void write(PelaroBuffer& out, const ModalItemSeq& items);
void write(PelaroBuffer& out, const BulkItemSeq& items);
void write(PelaroBuffer& out, const BulkItem2Seq& items);
void write(PelaroBuffer& out, const ItemIdSeq& ids);

// Reads arguments in order; the first failure is kept and raised once: MARSHAL
// for a value or count the message does not hold, NO_MEMORY for a sequence
// that cannot be given room.
class ArgReader {
public:
    // Keeps a reference, so the buffer must outlive the reader. Reading moves the buffer on, so
    // the calls must follow the order of the arguments in the message.
    explicit ArgReader(PelaroBuffer& in) : m_in(in) {}
    std::int32_t Long();
    std::int16_t Short();
    std::string String();
    ModalItemSeq ModalItems();
    BulkItemSeq BulkItems();
    BulkItem2Seq BulkItems2();
    ItemIdSeq Ids();
    OctetSeq Octets();
    // True when every read so far succeeded; otherwise raises the failure.
    bool Ok(PelaroEnv& env) const;

private:
    // min_size must not be larger than the smallest encoded element, or valid counts could be
    // refused. The body is in the source file, so only code there can use it with new types.
    template <typename T, typename F> std::vector<T> Sequence(std::size_t min_size, F element);
    PelaroBuffer& m_in;
    // Set when a sequence could not be given room; later sequences and octets are then not read at
    // all.
    bool m_bNoMemory = false;
};

}  // namespace ncmodal
