// platform/codec.cpp
#include "platform/codec.h"

#include <iconv.h>

#include <cerrno>

#include "platform/mbcs.h"

namespace platform::codec {

namespace {

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Bytes to step over when the input character at `at` cannot be converted, so
// that one bad character gives one replacement.
using SkipRule = std::size_t (*)(std::string_view, std::size_t);

std::size_t skip_cp932(std::string_view in, std::size_t at) {
    if (mbcs::char_length(in, at) == 2 &&
        mbcs::is_trail_byte(static_cast<unsigned char>(in[at + 1]))) {
        return 2;
    }
    return 1;
}

std::size_t skip_utf8(std::string_view in, std::size_t at) {
    const auto lead = static_cast<unsigned char>(in[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    std::size_t taken = 1;
    while (taken < length && at + taken < in.size() &&
           (static_cast<unsigned char>(in[at + taken]) & 0xC0) == 0x80) {
        ++taken;
    }
    return taken;
}

// One iconv descriptor per conversion: descriptors are not safe to share
// between threads, and glibc keeps the loaded tables cached.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; stops at the first character that does not
    // convert (strict) or writes `replacement` for it and goes on.
    bool run(std::string_view in, std::string& out, SkipRule skip, const char* replacement,
             ConversionError* error) {
        out.clear();
        std::size_t at = 0;
        std::string buffer(in.size() * 3 + 16, '\0');
        while (at < in.size()) {
            char* src = const_cast<char*>(in.data() + at);
            std::size_t src_left = in.size() - at;
            char* dst = buffer.data();
            std::size_t dst_left = buffer.size();
            const std::size_t result = ::iconv(cd_, &src, &src_left, &dst, &dst_left);
            const int cause = errno;
            out.append(buffer.data(), buffer.size() - dst_left);
            at = in.size() - src_left;
            if (result != static_cast<std::size_t>(-1)) break;
            if (cause == E2BIG) continue;
            // EILSEQ (no counterpart, malformed) or EINVAL (cut at the end).
            if (replacement == nullptr) {
                if (error != nullptr) error->offset = at;
                out.clear();
                return false;
            }
            out += replacement;
            at += skip(in, at);
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t cd_;
};

bool convert(std::string_view in, std::string& out, const char* to, const char* from,
             SkipRule skip, const char* replacement, ConversionError* error) {
    if (is_ascii(in)) {
        out.assign(in);
        return true;
    }
    Converter converter(to, from);
    if (!converter.ok()) {
        if (error != nullptr) error->offset = 0;
        out.clear();
        return false;
    }
    return converter.run(in, out, skip, replacement, error);
}

}  // namespace

bool cp932_to_utf8(std::string_view cp932, std::string& utf8, ConversionError* error) {
    return convert(cp932, utf8, "UTF-8", "CP932", skip_cp932, nullptr, error);
}

bool utf8_to_cp932(std::string_view utf8, std::string& cp932, ConversionError* error) {
    return convert(utf8, cp932, "CP932", "UTF-8", skip_utf8, nullptr, error);
}

std::string to_utf8(std::string_view cp932) {
    std::string out;
    if (!convert(cp932, out, "UTF-8", "CP932", skip_cp932, "?", nullptr)) out.clear();
    return out;
}

std::string to_cp932(std::string_view utf8) {
    std::string out;
    if (!convert(utf8, out, "CP932", "UTF-8", skip_utf8, "?", nullptr)) out.clear();
    return out;
}

bool is_utf8(std::string_view text) {
    // Decoding to code points fails exactly where the bytes are no UTF-8.
    std::string decoded;
    return convert(text, decoded, "UTF-32LE", "UTF-8", skip_utf8, nullptr, nullptr);
}

}  // namespace platform::codec
