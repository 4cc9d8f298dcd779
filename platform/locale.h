// The double-byte code page of the listings and the local time as text.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Length of the character at s in code page 932, looking at no more than
// min(n, 2) bytes: 1 or 2 for a valid character, 0 for a NUL byte, -1 for a
// lead byte without a valid trail byte behind it.
inline int mbCharLength(const char* s, size_t n)
{
    if (n == 0)
        return -1;
    unsigned char lead = static_cast<unsigned char>(s[0]);
    if (lead == 0)
        return 0;
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)))
        return 1;
    if (n < 2)
        return -1;
    unsigned char trail = static_cast<unsigned char>(s[1]);
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))
        return 2;
    return -1;
}

// The current local date and time, "Www Mmm dd hh:mm:ss yyyy" with English
// names and the day in two digits, no line end.
std::string localTimeText();

}  // namespace platform
