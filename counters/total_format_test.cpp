// Totals beyond 10^14 records cannot be produced by running a program, so
// the general-notation formatting of large totals is checked here.
#include "counters/total_format.h"

#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string total(long long v)
{
    char buf[32];
    size_t n = counters::formatTotal(v, buf);
    return std::string(buf, n);
}

std::string viaDouble(long long v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.14g", static_cast<double>(v));
    return buf;
}

TEST(FormatTotal, PlainDigitsBelow14Digits)
{
    EXPECT_EQ(total(0), "0");
    EXPECT_EQ(total(1234), "1234");
    EXPECT_EQ(total(99999999999999LL), "99999999999999");
}

TEST(FormatTotal, ExponentFrom10To14)
{
    EXPECT_EQ(total(100000000000000LL), "1e+14");
    EXPECT_EQ(total(123456789012345LL), "1.2345678901234e+14");  // tie to even
    EXPECT_EQ(total(123456789012355LL), "1.2345678901236e+14");  // tie to even
    EXPECT_EQ(total(123456789012346LL), "1.2345678901235e+14");
    EXPECT_EQ(total(999999999999995LL), "1e+15");
    EXPECT_EQ(total(100000000000100LL), "1.000000000001e+14");
    EXPECT_EQ(total(LLONG_MAX), "9.2233720368548e+18");
}

TEST(FormatTotal, AgreesWithPrintfWhereDoublesAreExact)
{
    for (long long v = 99999999999990LL; v < 100000000000300LL; v += 7)
        EXPECT_EQ(total(v), viaDouble(v)) << v;
    for (long long v = 1; v < (1LL << 53); v = v * 3 + 1)
        EXPECT_EQ(total(v), viaDouble(v)) << v;
}

}  // namespace
