#include "counters/row_format.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/numbers.h"
#include "platform/textio.h"

namespace counters {

void writeRow(platform::OutStream& out, std::initializer_list<std::string_view> pieces,
              std::string_view tail)
{
    char row[256];
    size_t n = tail.size();
    for (std::string_view piece : pieces)
        n += piece.size();
    if (n <= sizeof row) {
        char* p = row;
        for (std::string_view piece : pieces) {
            memcpy(p, piece.data(), piece.size());
            p += piece.size();
        }
        memcpy(p, tail.data(), tail.size());
        // Keys come from records and so hold no line feed; one would still
        // be written as a line end.
        if (!memchr(row, '\n', n)) {
            out.writeLineBytes(row, n);
            out.endLine();
            return;
        }
    }
    for (std::string_view piece : pieces)
        out.write(piece.data(), piece.size());
    out.write(tail.data(), tail.size());
    out.endLine();
}

char* putRatio(char* p, double ratio)
{
    // A ratio is at most 1; anything else, -0 too, is left to the library.
    if (std::signbit(ratio) || !(ratio < 4294967296.0))
        return p + snprintf(p, 400, "%f", ratio);
    // ratio is mantissa / 2^shift exactly; shift is at least 21 here.
    uint64_t bits = std::bit_cast<uint64_t>(ratio);
    int exponent = static_cast<int>(bits >> 52);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0)
        exponent = 1;
    else
        mantissa |= uint64_t{1} << 52;
    int shift = 1075 - exponent;
    uint64_t millionths = 0;
    if (shift < 128) {
        __uint128_t scaled = static_cast<__uint128_t>(mantissa) * 1000000;
        __uint128_t whole = scaled >> shift;
        __uint128_t rest = scaled - (whole << shift);
        __uint128_t half = static_cast<__uint128_t>(1) << (shift - 1);
        if (rest > half || (rest == half && (whole & 1) != 0))
            ++whole;
        millionths = static_cast<uint64_t>(whole);
    }
    p = platform::putCount(p, static_cast<long long>(millionths / 1000000), 0);
    *p++ = '.';
    uint64_t fraction = millionths % 1000000;
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return p + 6;
}

}  // namespace counters
