// The hand-written numbers of the table rows against printf, which wrote
// them before: every ratio a count and a total up to 1500 give, the exact
// ties, values next to the rounding edges, and random ones.
#include "counters/row_format.h"
#include "platform/numbers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// The returned end pointer bounds the string, because the hand-written path of putRatio stores no
// terminating NUL.
std::string ratio(double r)
{
    char buf[400];
    return std::string(buf, counters::putRatio(buf, r));
}

std::string viaPrintf(double r)
{
    char buf[400];
    return std::string(buf, static_cast<size_t>(snprintf(buf, sizeof buf, "%f", r)));
}

std::string count(long long v, int width)
{
    char buf[64];
    return std::string(buf, platform::putCount(buf, v, width));
}

TEST(RowFormat, RatioOfEveryCountUpToATotalOf1500)
{
    for (long long total = 1; total <= 1500; ++total) {
        // Starting at 0 and including total covers both ends, 0.000000 and 1.000000.
        for (long long c = 0; c <= total; ++c) {
            double r = static_cast<double>(c) / static_cast<double>(total);
            ASSERT_EQ(ratio(r), viaPrintf(r)) << c << " of " << total;
        }
    }
}

TEST(RowFormat, RatioTiesRoundToEven)
{
    // j/128 times a million ends in exactly .5 for odd j.
    for (int j = 1; j < 128; j += 2) {
        double r = j / 128.0;
        EXPECT_EQ(ratio(r), viaPrintf(r)) << j;
    }
    // 1/128 is 7812.5 millionths and goes down to the even 7812; 3/128 is 23437.5 and goes up to
    // the even 23438.
    EXPECT_EQ(ratio(1 / 128.0), "0.007812");
    EXPECT_EQ(ratio(3 / 128.0), "0.023438");
}

TEST(RowFormat, RatioNextToRoundingEdges)
{
    // The fixed seed repeats the same sequence, so a failure can be reproduced.
    std::mt19937_64 random(3);
    for (int i = 0; i < 200000; ++i) {
        double edge = (static_cast<double>(random() % 1000000) + 0.5) / 1e6;
        // Half a millionth is mostly not exact in binary, so the adjacent doubles are tried as
        // well, to have values on both sides of the edge.
        for (double r : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 2.0)})
            ASSERT_EQ(ratio(r), viaPrintf(r)) << r;
    }
}

TEST(RowFormat, RatioOfRandomCountsAndValues)
{
    std::mt19937_64 random(4);
    for (int i = 0; i < 200000; ++i) {
        // The random shift of 1 to 63 bits spreads the totals over many magnitudes instead of
        // mostly huge ones.
        long long total = static_cast<long long>(random() >> (1 + random() % 63)) + 1;
        // The remainder plus 1 lies between 1 and total, so the ratio never exceeds 1.
        long long c = static_cast<long long>(random() % static_cast<uint64_t>(total)) + 1;
        double r = static_cast<double>(c) / static_cast<double>(total);
        ASSERT_EQ(ratio(r), viaPrintf(r)) << c << " of " << total;
        double any = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        ASSERT_EQ(ratio(any), viaPrintf(any)) << any;
    }
    // -0.0 and 1e20 take the snprintf branch; 5e-324 and 1e-300 have a shift of 128 or more and
    // give zero; 4294967295.9999995 stays just below the 2^32 limit, at the smallest shift, 21.
    for (double r : {0.0, -0.0, 1.0, 5e-324, 1e-300, 4.9999999e-7, 5e-7, 0.9999995, 0.99999949999,
                     2.5, 123456.7890125, 4294967295.9999995, 1e20})
        EXPECT_EQ(ratio(r), viaPrintf(r)) << r;
}

TEST(RowFormat, CountRightAlignedAsPrintfDoes)
{
    // 999999999999 fills the 12 columns exactly, while 1000000000000 needs 13 and must widen the
    // field, not lose a digit.
    for (long long v : {0LL, 1LL, 9LL, 10LL, 100LL, 999999999999LL, 1000000000000LL,
                        1234567890123456LL, LLONG_MAX, -1LL, -12345678901LL, LLONG_MIN}) {
        char expected[64];
        snprintf(expected, sizeof expected, "%12lld", v);
        EXPECT_EQ(count(v, 12), expected);
        snprintf(expected, sizeof expected, "%lld", v);
        EXPECT_EQ(count(v, 0), expected);
    }
}

}  // namespace
