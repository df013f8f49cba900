// commfunc/string_conv.cpp
#include "commfunc/string_conv.h"

#include "platform/number_text.h"

namespace CommFunc {

// Cuts printed numbers to length, parses whole texts as integers and matches tag tokens read from
// an open file.
CStringConv::~CStringConv() = default;

CString CStringConv::ConvDoubleToStrCut(const double& x, int n) {
    CString text;
    text.Format("%f", x);
    const int point = text.Find('.');
    if (point < 0) {
        return text;
    }
    // The point counts towards n: 3.141593 with n = 2 gives "3.1".
    return text.Left(point) + text.Mid(point, n);
}

bool CStringConv::ConvStrToLong(const CString& text, LONG& value) {
    value = 0;
    std::size_t consumed = 0;
    bool out_of_range = false;
    const LONG parsed = platform::numtext::strtol(text.view(), 10, &consumed, &out_of_range);
    // Parsing stops at the first unusable character, so "12a" consumes 2 of 3 and fails.
    if (out_of_range || consumed != text.view().size()) {
        return false;
    }
    value = parsed;
    return true;
}

bool CStringConv::CheckKvtFileTagStr(FILE* file, const CString& tag) {
    if (file == nullptr) {
        return false;
    }
    char token[64] = {};
    // At most 63 bytes are read, leaving room for the terminator.
    if (std::fscanf(file, "%63s\n", token) != 1) {
        return false;
    }
    return tag == token;
}

}  // namespace CommFunc
