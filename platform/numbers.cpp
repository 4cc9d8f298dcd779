/*
 * Converts between decimal text and integers without keeping state between calls. leadingInt rests
 * on scanInt and turns its refusal into 0, while putCount does the opposite conversion on its own.
 */
#include "platform/numbers.h"

#include <climits>
#include <cstdint>

namespace platform {

bool scanInt(const char* text, int& value, const char** next)
{
    const char* p = text;
    while (isScanSpace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Growth stops once the value passes INT_MAX, so long digit strings cannot overflow it,
        // yet the loop still consumes them and next ends up behind the last digit.
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative)
        value = magnitude > -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
    else
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    if (next)
        *next = p;
    return true;
}

int leadingInt(const char* text)
{
    int value = 0;
    return scanInt(text, value) ? value : 0;
}

char* putCount(char* p, long long value, int width)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* begin = end;
    uint64_t magnitude = static_cast<uint64_t>(value);
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive
    // counterpart does not fit the signed type.
    if (value < 0)
        magnitude = 0 - magnitude;
    do {
        *--begin = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--begin = '-';
    for (long fill = width - (end - begin); fill > 0; --fill)
        *p++ = ' ';
    while (begin < end)
        *p++ = *begin++;
    return p;
}

}  // namespace platform
