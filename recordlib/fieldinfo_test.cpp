// Reader B's tables, result and limits, seen directly rather than through
// the records a program builds from them.
#include "recordlib/fieldinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::InStream;
using platform::OutStream;

// The name is removed at once, so the file lives only as long as the returned descriptor, which
// the caller must close. The offset goes back to 0 because the write left it behind the last byte.
int tempFile(const std::string& bytes)
{
    char name[] = "/tmp/fieldinfo_test.XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    unlink(name);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Reads through the descriptor, since the file no longer has a name, and from offset 0 because
// writing moved the offset forward.
std::string readBack(int fd)
{
    std::string all;
    char chunk[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, static_cast<size_t>(n));
    return all;
}

// One run of reader B over a definition text.
struct ReaderB {
    int start[8] = {};
    int length[8] = {};
    int outPos[8] = {};
    // No test expects -99, so a result that the call fails to set makes a comparison fail.
    int requiredLength = -99;
    int count = -99;
    std::string listing;

    // The tables have eight elements, so maxFields must not exceed 8. The run happens in the
    // constructor, so a death test need only build a ReaderB to see the process end.
    ReaderB(const std::string& definitions, int firstOutPos, int maxFields = 8)
    {
        int defFd = tempFile(definitions);
        int listFd = tempFile("");
        {
            InStream defFile(defFd);
            OutStream listFile(listFd, "listing failed\n");
            count = vekSetFldInfoB(&defFile, &listFile, maxFields, firstOutPos, &requiredLength,
                                   start, length, outPos);
            // The reader leaves the listing stream open for the caller.
            listFile.write("*after\n");
            // readBack reads the file itself, so bytes still held by the stream must be written
            // out first.
            listFile.flush();
            // It read its file to the end.
            char rest[4];
            bool ended = false;
            EXPECT_EQ(defFile.readPiece(rest, sizeof rest, ended), 0);
            EXPECT_TRUE(ended);
        }
        listing = readBack(listFd);
        close(defFd);
        close(listFd);
    }
};

const char header[] = "*      Out       Len  Varname\r\n";

TEST(VekSetFldInfoB, OutputPositionsFromFirstOutPos)
{
    // Each output position is the one before plus that field's length: 1, then 1 + 5 = 6, then 6 +
    // 3 = 9. The required length is the furthest end of an input field, here 9 + 2 - 1 = 10.
    ReaderB one("1 5 a\n6 3 b\n9 2 c\n", 1);
    EXPECT_EQ(one.count, 3);
    EXPECT_EQ(one.outPos[0], 1);
    EXPECT_EQ(one.outPos[1], 6);
    EXPECT_EQ(one.outPos[2], 9);
    EXPECT_EQ(one.requiredLength, 10);

    // The last definition lacks a line feed and still counts.
    ReaderB later("1 5 a\n6 3 b\n9 2 c", 21);
    EXPECT_EQ(later.count, 3);
    EXPECT_EQ(later.outPos[0], 21);
    EXPECT_EQ(later.outPos[1], 26);
    EXPECT_EQ(later.outPos[2], 29);
    EXPECT_EQ(later.listing, std::string(header) +
                                 "        21         5  a\r\n"
                                 "        26         3  b\r\n"
                                 "        29         2  c\r\n*after\r\n");
}

TEST(VekSetFldInfoB, TablesHoldWhatWasRead)
{
    // Comment and blank lines make no table entry. A minus sign starts a new number, so 5-3 gives
    // 5 and -3, while 3x gives the length 3 and the name x. A name stops at the next blank, which
    // drops "extra".
    ReaderB r("* c\n\n \t\r\n  7\t2\tname extra\n5-3 neg\n-2 3x\n0 20 z\n", 1);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.start[0], 7);
    EXPECT_EQ(r.length[0], 2);
    EXPECT_EQ(r.start[1], 5);
    EXPECT_EQ(r.length[1], -3);
    EXPECT_EQ(r.start[2], -2);
    EXPECT_EQ(r.length[2], 3);
    EXPECT_EQ(r.start[3], 0);
    EXPECT_EQ(r.length[3], 20);
    // A negative length moves the running position back.
    EXPECT_EQ(r.outPos[0], 1);
    EXPECT_EQ(r.outPos[1], 3);
    EXPECT_EQ(r.outPos[2], 0);
    EXPECT_EQ(r.outPos[3], 3);
    // The last field ends furthest, at 0 + 20 - 1 = 19, against 7 + 2 - 1 = 8 for the first.
    EXPECT_EQ(r.requiredLength, 19);
    EXPECT_EQ(r.listing, std::string(header) +
                             "** c\r\n"
                             "         1         2  name\r\n"
                             "         3        -3  neg\r\n"
                             "         0         3  x\r\n"
                             "         3        20  z\r\n*after\r\n");
}

TEST(VekSetFldInfoB, RequiredLengthIsNeverNegative)
{
    ReaderB none("", 1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.requiredLength, 0);
    EXPECT_EQ(none.listing, std::string(header) + "*after\r\n");

    ReaderB tabs("-2 3 t\n", 1);
    EXPECT_EQ(tabs.count, 1);
    EXPECT_EQ(tabs.requiredLength, 0);

    // The end would be 1 - 5 - 1 = -5, which is reported as 0.
    ReaderB negative("1 -5 back\n", 1);
    EXPECT_EQ(negative.requiredLength, 0);
}

TEST(VekSetFldInfoB, NumbersBeyond32BitsAreClamped)
{
    // The second position is 1 - 2147483648 = -2147483647, and adding 2147483647 gives 0 for the
    // third. The end 1 + 2147483647 - 1 fits 32 bits, although the sum before the subtraction does
    // not.
    ReaderB r("99999999999 -99999999999 a\n1 2147483647 b\n1 1 c\n", 1);
    EXPECT_EQ(r.start[0], 2147483647);
    EXPECT_EQ(r.length[0], -2147483647 - 1);
    EXPECT_EQ(r.outPos[1], -2147483647);
    EXPECT_EQ(r.outPos[2], 0);
    EXPECT_EQ(r.requiredLength, 2147483647);
}

TEST(VekSetFldInfoB, ExactlyMaxFieldsWithCommentsAfter)
{
    // The limit counts definitions, not lines, so comments and blank lines after the second one
    // are accepted.
    ReaderB r("1 1 a\n2 1 b\n* more\n\n   \n", 1, 2);
    EXPECT_EQ(r.count, 2);
    ReaderB last("1 1 a\n2 1 b", 1, 2);
    EXPECT_EQ(last.count, 2);
}

TEST(VekSetFldInfoBDeathTest, OneDefinitionBeyondMaxFields)
{
    EXPECT_EXIT(ReaderB("1 1 a\n2 1 b\n3 1 c\n", 1, 2), testing::ExitedWithCode(1),
                "^vekSetFldInfoB: Too many Fields maximum=2\r\n$");
}

TEST(VekSetFldInfoBDeathTest, DefinitionErrors)
{
    EXPECT_EXIT(ReaderB("\v\v\n", 1), testing::ExitedWithCode(1),
                "^vekSetFldInfoB: Missing Field. Line=1: \v\v\r\n$");
    // Comment and empty lines are counted too, which makes the faulty line number 3.
    EXPECT_EXIT(ReaderB("* c\n\n1 2\n", 1), testing::ExitedWithCode(1),
                "^vekSetFldInfoB: Missing Field. Line=3: 1 2\r\n$");
    EXPECT_EXIT(ReaderB("1 1 a\n1,2 b\n", 1), testing::ExitedWithCode(1),
                "^vekSetFldInfoB: Missing Field. Line=2: 1,2 b\r\n$");
    // A start below -2 has its own exit status, 4, and a message without a line number.
    EXPECT_EXIT(ReaderB("1 1 a\n-3 1 b\n", 1), testing::ExitedWithCode(4),
                "^vekSetFldInfoB: Field start must be -2,-1,0, or a positive integer.\r\n$");
}

}  // namespace
