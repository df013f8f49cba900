// zpklink/later_exports.cpp
// Exports of the background reader. They are part of the library's interface but are not
// served yet: each one fails with kNotServed (a null channel, or -1 for
// GetLang) and sends nothing.
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace {
constexpr int kNotServed = zpklink::code::kIoctlUnknownCode;
}  // namespace

extern "C" {

// Background reader.
ZPKLINK_API int kezCommActivate(int, unsigned, int) { return kNotServed; }

}  // extern "C"
