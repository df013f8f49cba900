// plugins/speedgain/value_text.cpp
#include "plugins/speedgain/value_text.h"

namespace speedgain {

CString FormatParameterValue(int value, bool hexadecimal) {
    constexpr int kHexDigits = 4;
    CString text;
    if (hexadecimal) {
        text.Format("%04X", static_cast<unsigned>(value));
        // %04X sets only a minimum width, so -1 formats as FFFFFFFF and is cut to FFFF here.
        return text.Right(kHexDigits);
    }
    // Decimal keeps its sign and full length.
    text.Format("%d", value);
    return text;
}

}  // namespace speedgain
