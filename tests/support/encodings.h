// Forms as today's editors save them and as DOS saved them, for the tests of
// the reader and of sheetrun on every platform.
#pragma once

#include <string>

namespace encodings {

const std::string utf8_mark = "\xEF\xBB\xBF";

// `text` as UTF-16 in the given byte order, after its byte order mark.
inline std::string utf16(const std::u16string &text, bool little_endian) {
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        bytes += little_endian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
}

// 0x82 is é in the DOS code pages 437 and 850. Where forms are bytes it is
// taken as it is; on Windows a form that is not UTF-8 is converted from the
// OEM code page.
const std::string dos_cafe_bytes = "caf\x82.txt";
#ifdef _WIN32
const std::string dos_cafe = "café.txt";
#else
const std::string dos_cafe = dos_cafe_bytes;
#endif

} // namespace encodings
