// The code page 932 length test where rulerview cannot reach it (a NUL, a
// lead byte with nothing behind it), and the form of the time text.
#include "platform/locale.h"

#include <gtest/gtest.h>


namespace {

int lengthOf(const char* bytes, size_t n = 2)
{
    return platform::mbCharLength(bytes, n);
}

TEST(MbCharLength, SingleBytes)
{
    EXPECT_EQ(lengthOf("\0a", 2), 0);
    for (int b : {0x01, 0x41, 0x7F, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFE, 0xFF}) {
        char s[2] = {static_cast<char>(b), '\x81'};
        EXPECT_EQ(lengthOf(s), 1) << b;
    }
}

TEST(MbCharLength, LeadAndTrailRanges)
{
    for (int lead : {0x81, 0x9F, 0xE0, 0xFC}) {
        for (int trail : {0x40, 0x7E, 0x80, 0xFC}) {
            char s[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            EXPECT_EQ(lengthOf(s), 2) << lead << " " << trail;
        }
        for (int trail : {0x00, 0x3F, 0x7F, 0xFD, 0xFF}) {
            char s[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            EXPECT_EQ(lengthOf(s), -1) << lead << " " << trail;
        }
    }
}

TEST(MbCharLength, LooksAtNoMoreThanItIsGiven)
{
    EXPECT_EQ(lengthOf("\x93\xfa", 1), -1);
    EXPECT_EQ(lengthOf("a", 1), 1);
    EXPECT_EQ(lengthOf("", 0), -1);
}

TEST(LocalTimeText, EnglishNamesAndTwoDigitDay)
{
    std::string text = platform::localTimeText();
    ASSERT_EQ(text.size(), 24u) << text;
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(text.substr(0, 3)), std::string::npos);
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(text.substr(4, 3)),
              std::string::npos);
    // "Www Mmm dd hh:mm:ss yyyy": digits everywhere else, the day with a
    // leading zero.
    const std::string form = "___ ___ 00 00:00:00 0000";
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '0') {
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        } else if (form[i] != '_') {
            EXPECT_EQ(text[i], form[i]) << text;
        }
    }
}

}  // namespace
