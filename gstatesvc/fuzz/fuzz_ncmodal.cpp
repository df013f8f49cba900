// Feeds arbitrary request bodies to the ncModal skeleton over the service's
// own implementation: argument reading, then every offset, size and length
// the body carries applied to a real modal-data area.
#include "gstatesvc/device_table.h"
#include "gstatesvc/liveness.h"
#include "gstatesvc/modal_area.h"
#include "gstatesvc/nc_modal_servant.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "outside/kezwin/kezwin.h"
#include "platform/message_box.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Turns each input into one servant call: the first byte picks the operation, the lowest bit of
// the second picks the byte order, and the remainder is the request body. One static Service keeps
// the servant and its tables for the whole process, so areas and liveness records made by one
// input can still be there for the next.
const char* const kOperations[] = {"modalFirstRegist", "modalFirstRegist1", "modalGetConfig",
                                   "modalNormalRegist", "modalNormalRegist1", "modalBulkSend",
                                   "modalBulkSend1", "modalBulkSend2", "modalAreaFree",
                                   "modalAreaFree1", "pcShutdown", "noSuchOperation"};

// Message boxes answer their default button without a word.
class QuietBoxes : public platform::message_box::Presenter {
public:
    int present(const platform::message_box::Box& box) override {
        return platform::message_box::default_answer(box.style);
    }
};

struct Service {
    Service() {
        platform::message_box::set_presenter(&boxes);
        ::setenv("AXIOTUNE_NAME_PREFIX", ("fuzz-ncmodal-" + std::to_string(::getpid()) + ".").c_str(), 1);
        // Stands in for the real shutdown action and just returns -1, so a request that reaches it
        // shuts nothing down.
        kezwin::set_shutdown_action([](int) { return -1; });
        servant = new gstatesvc::NcModalServant(nullptr, table, areas, liveness);
    }
    QuietBoxes boxes;
    gstatesvc::DeviceTable table;
    gstatesvc::ModalAreaManager areas;
    // Keeps a reference to areas, so areas has to be declared first: members are built in
    // declaration order and destroyed in reverse.
    gstatesvc::LivenessTable liveness{areas};
    gstatesvc::NcModalServant* servant = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Service service;
    if (size < 2) return 0;
    // The table has 12 names, so a first byte of 14 gives 14 % 12 = 2, modalGetConfig.
    const char* operation = kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])];
    const bool big_endian = (data[1] & 1) != 0;
    PelaroBuffer request(data + 2, size - 2);
    request.SetSwapped(big_endian);
    PelaroBuffer reply;
    PelaroEnv env;
    env.m_sPeerAddress = "fuzz";
    service.servant->Dispatch(operation, request, &reply, env);
    return 0;
}
