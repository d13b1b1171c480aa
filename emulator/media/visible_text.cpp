#include "media/visible_text.h"

#include <cstdint>
#include <cstring>

// The length of a well-formed UTF-8 sequence of a printable character at p (none of the C1
// controls U+0080 to U+009F), or 0.
static size_t PrintableSequence(const unsigned char* p) {
    if (p[0] >= 0x20 && p[0] < 0x7F) return 1;
    size_t length;
    uint32_t code;
    if ((p[0] & 0xE0) == 0xC0) {
        length = 2;
        code = p[0] & 0x1F;
    } else if ((p[0] & 0xF0) == 0xE0) {
        length = 3;
        code = p[0] & 0x0F;
    } else if ((p[0] & 0xF8) == 0xF0) {
        length = 4;
        code = p[0] & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0; // also stops at the terminator
        code = (code << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code < 0xA0) return 0;
    return length;
}

VisibleText Visible(const char* text) {
    VisibleText out;
    char* o = out.Text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    static constexpr char Hex[] = "0123456789abcdef";
    for (size_t kept = 0; *p != '\0'; ++kept) {
        if (kept == VisibleTextLimit) {
            std::memcpy(o, "...", 3);
            o += 3;
            break;
        }
        const size_t length = PrintableSequence(p);
        if (length > 0 && *p != '\\') {
            std::memcpy(o, p, length);
            o += length;
            p += length;
            continue;
        }
        if (*p == '\\') {
            *o++ = '\\';
            *o++ = '\\';
        } else {
            *o++ = '\\';
            *o++ = 'x';
            *o++ = Hex[*p >> 4];
            *o++ = Hex[*p & 15];
        }
        ++p;
    }
    *o = '\0';
    return out;
}
