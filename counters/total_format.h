// Totals are written in general notation with at most 14 significant
// digits, computed from the exact count rather than from a double.
#pragma once

#include <cstddef>

namespace counters {

// Writes value as "%.14g" writes it (plain digits below 10^14, else a
// mantissa without trailing zeros and an exponent "e+NN"), rounding the
// exact integer half to even. buf needs 32 bytes. Returns the length.
size_t formatTotal(long long value, char* buf);

}  // namespace counters
