#include "platform/numbers.h"

#include <climits>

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

}  // namespace platform
