#include "utf8.h"

namespace text {

int announced(unsigned char lead) {
    return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
}

std::size_t decode(std::string_view bytes, char32_t &point) {
    if (bytes.empty())
        return 0;
    unsigned lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // C0 and C1 could begin only overlong forms, F5 and above only points
    // past U+10FFFF.
    std::size_t length = static_cast<std::size_t>(announced(static_cast<unsigned char>(lead)));
    if (lead < 0xC2 || lead > 0xF4 || bytes.size() < length)
        return 0;
    // The second byte's range is narrower after a lead that would otherwise
    // begin an overlong form, a surrogate or a point past U+10FFFF.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned next = static_cast<unsigned char>(bytes[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    point = code;
    return length;
}

std::size_t characters(std::string_view bytes) {
    std::size_t count = 0;
    char32_t point;
    for (std::size_t at = 0; at < bytes.size(); ++count) {
        std::size_t length = decode(bytes.substr(at), point);
        at += length == 0 ? 1 : length;
    }
    return count;
}

} // namespace text
