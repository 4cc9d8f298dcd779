/*
 * Prints the magnitude as decimal text, then either copies up to 14 digits unchanged or rounds
 * that text in place, strips trailing zeros and appends an exponent.
 */
#include "counters/total_format.h"

#include <cstdio>

namespace counters {

size_t formatTotal(long long value, char* buf)
{
    size_t n = 0;
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) {
        buf[n++] = '-';
        // Unsigned negation also covers LLONG_MIN, whose magnitude 2^63 has no signed form.
        magnitude = 0 - magnitude;
    }
    char digits[24];
    int count = snprintf(digits, sizeof digits, "%llu", magnitude);
    if (count <= 14) {
        for (int i = 0; i < count; ++i)
            buf[n++] = digits[i];
        buf[n] = '\0';
        return n;
    }
    // Keep 14 digits, round the rest half to even.
    int exponent = count - 1;
    bool up = false;
    char first = digits[14];
    bool restNonZero = false;
    for (int i = 15; i < count; ++i)
        restNonZero = restNonZero || digits[i] != '0';
    // For 123456789012345 the first dropped digit is 5 with nothing after it, so the even 4 before
    // it stays.
    if (first > '5' || (first == '5' && restNonZero))
        up = true;
    else if (first == '5')
        up = (digits[13] - '0') % 2 == 1;
    if (up) {
        int i = 13;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // 99999999999999.5... became 10^(exponent + 1).
            digits[0] = '1';
            ++exponent;
        }
    }
    // Stopping at index 0 keeps one digit: 100000000000000 leaves "1" and gets no decimal point.
    int last = 13;
    while (last > 0 && digits[last] == '0')
        --last;
    buf[n++] = digits[0];
    if (last > 0) {
        buf[n++] = '.';
        for (int i = 1; i <= last; ++i)
            buf[n++] = digits[i];
    }
    n += static_cast<size_t>(snprintf(buf + n, 8, "e+%02d", exponent));
    return n;
}

}  // namespace counters
