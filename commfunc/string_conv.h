// commfunc/string_conv.h
#pragma once
#include <cstdio>

#include "commfunc/export.h"
#include "platform/string.h"
#include "platform/types.h"

namespace CommFunc {

// Number and text conversion, and the reading of document-file tags.
class COMMFUNC_API CStringConv {
public:
    CStringConv() = default;
    CStringConv(const CStringConv&) = default;
    CStringConv& operator=(const CStringConv&) = default;
    virtual ~CStringConv();

    // x as "%f", cut after the point and n - 1 decimals (n = 7 keeps all six).
    static CString ConvDoubleToStrCut(const double& x, int n);
    // True when the whole text is one decimal number in the 32-bit range; an
    // empty text is 0. Otherwise false and value 0.
    static bool ConvStrToLong(const CString& text, LONG& value);
    // True when the next blank-delimited token of the file (at most 63
    // bytes) equals tag; the blanks after the token are consumed.
    static bool CheckKvtFileTagStr(FILE* file, const CString& tag);
};

}  // namespace CommFunc
