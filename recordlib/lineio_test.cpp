// The line reader and writer at sizes and byte patterns the programs, which
// always pass 8192, cannot show.
#include "recordlib/lineio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::InStream;
using platform::OutStream;

// A temporary file holding the given bytes, open for reading.
class Input {
public:
    explicit Input(const std::string& bytes, size_t blockSize = platform::inputBlock)
    {
        char name[] = "/tmp/lineio_test.XXXXXX";
        fd_ = mkstemp(name);
        EXPECT_GE(fd_, 0);
        unlink(name);
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(fd_, 0, SEEK_SET);
        stream_ = std::make_unique<InStream>(fd_, blockSize);
    }
    ~Input()
    {
        stream_.reset();
        close(fd_);
    }
    InStream* stream() { return stream_.get(); }

private:
    int fd_ = -1;
    std::unique_ptr<InStream> stream_;
};

struct Read {
    int length;
    int eofFlag;
    std::string text;
};

// Reads until the end as a caller would: stop after a call with the flag -1.
std::vector<Read> readAll(const std::string& bytes, int size,
                          size_t blockSize = platform::inputBlock)
{
    Input input(bytes, blockSize);
    std::vector<char> buf(static_cast<size_t>(size), 'Z');
    std::vector<Read> reads;
    for (;;) {
        int eofFlag = 7;
        int len = vekReadLine(input.stream(), size, buf.data(), &eofFlag);
        reads.push_back({len, eofFlag, std::string(buf.data(), static_cast<size_t>(len))});
        if (eofFlag == -1)
            break;
    }
    return reads;
}

std::string describe(const std::vector<Read>& reads)
{
    std::string out;
    for (const Read& r : reads)
        out += std::to_string(r.length) + "," + std::to_string(r.eofFlag) + ":" + r.text + "|";
    return out;
}

TEST(VekReadLine, EndAndLastLineWithoutLineFeed)
{
    EXPECT_EQ(describe(readAll("", 8192)), "0,-1:|");
    EXPECT_EQ(describe(readAll("a\nb\n", 8192)), "1,0:a|1,0:b|0,-1:|");
    EXPECT_EQ(describe(readAll("a\nb", 8192)), "1,0:a|1,-1:b|");
    EXPECT_EQ(describe(readAll("\n\n", 8192)), "0,0:|0,0:|0,-1:|");
}

TEST(VekReadLine, CarriageReturns)
{
    // CR LF arrives as LF; a CR not followed by LF stays a byte of the line.
    EXPECT_EQ(describe(readAll("ab\r\ncd\r\n", 8192)), "2,0:ab|2,0:cd|0,-1:|");
    EXPECT_EQ(describe(readAll("a\rb\r\r\n", 8192)), "4,0:a\rb\r|0,-1:|");
    EXPECT_EQ(describe(readAll("abc\r", 8192)), "4,-1:abc\r|");
    EXPECT_EQ(describe(readAll("\r\r\n\r", 8192)), "1,0:\r|1,-1:\r|");
}

TEST(VekReadLine, CarriageReturnAtTheEndOfAnInputBlock)
{
    // Wherever the blocks of the stream end, a CR LF pair split by a block
    // end is one LF and a lone CR stays; pieces do not depend on blocks.
    const std::string bytes = "ab\r\ncd\r\r\ne\rf\r\n\r\rghijk\r";
    const std::string expected = "2,0:ab|3,0:cd\r|0,0:|3,0:e\rf|0,0:|3,0:\r\rg|3,0:hij|2,-1:k\r|";
    for (size_t block = 2; block <= 9; ++block)
        EXPECT_EQ(describe(readAll(bytes, 4, block)), expected) << "block " << block;
    EXPECT_EQ(describe(readAll(bytes, 4)), expected);
}

TEST(VekReadLine, PiecesOfSizeMinusOneBytes)
{
    EXPECT_EQ(describe(readAll("abcdefg\n", 4)), "3,0:abc|3,0:def|1,0:g|0,-1:|");
    EXPECT_EQ(describe(readAll("abcdefg", 4)), "3,0:abc|3,0:def|1,-1:g|");
    // A line of exactly size - 1 bytes leaves its line feed for an empty line.
    EXPECT_EQ(describe(readAll("abc\nd\n", 4)), "3,0:abc|0,0:|1,0:d|0,-1:|");
    EXPECT_EQ(describe(readAll("abc", 4)), "3,0:abc|0,-1:|");
    // The smallest buffer: one byte a call.
    EXPECT_EQ(describe(readAll("ab\n", 2)), "1,0:a|1,0:b|0,0:|0,-1:|");
}

TEST(VekReadLine, LongLinesAtTheProgramsSize)
{
    auto lengths = [](const std::vector<Read>& reads) {
        std::string out;
        for (const Read& r : reads)
            out += std::to_string(r.length) + "," + std::to_string(r.eofFlag) + " ";
        return out;
    };
    EXPECT_EQ(lengths(readAll(std::string(8191, 'a') + "\n", 8192)), "8191,0 0,0 0,-1 ");
    EXPECT_EQ(lengths(readAll(std::string(8192, 'a') + "\n", 8192)), "8191,0 1,0 0,-1 ");
    EXPECT_EQ(lengths(readAll(std::string(20000, 'a') + "\n", 8192)),
              "8191,0 8191,0 3618,0 0,-1 ");
}

TEST(VekReadLine, NulByteEndsTheLine)
{
    Input input(std::string("ab\0cd\nef\n", 9));
    char buf[16];
    int eofFlag = 7;
    EXPECT_EQ(vekReadLine(input.stream(), sizeof buf, buf, &eofFlag), 2);
    EXPECT_EQ(eofFlag, 0);
    // The rest of the line was consumed; its line feed lies behind the NUL.
    EXPECT_EQ(std::string(buf, 7), std::string("ab\0cd\n\0", 7));
    EXPECT_EQ(vekReadLine(input.stream(), sizeof buf, buf, &eofFlag), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");

    EXPECT_EQ(describe(readAll(std::string("\0xyz\nq\n", 7), 8192)), "0,0:|1,0:q|0,-1:|");
    // Only size - 1 bytes are taken a call, NUL or not.
    EXPECT_EQ(describe(readAll(std::string("a\0bcdef\n", 8), 4)), "1,0:a|3,0:cde|1,0:f|0,-1:|");
    EXPECT_EQ(describe(readAll(std::string("ab\0", 3), 8192)), "2,-1:ab|");
}

TEST(VekReadLine, BufferIsNeverCleared)
{
    Input input("abcdef\nxy\n");
    char buf[16];
    memset(buf, 'Z', sizeof buf);
    int eofFlag = 7;
    EXPECT_EQ(vekReadLine(input.stream(), sizeof buf, buf, &eofFlag), 6);
    EXPECT_EQ(vekReadLine(input.stream(), sizeof buf, buf, &eofFlag), 2);
    EXPECT_EQ(std::string(buf, 9), std::string("xy\0\0ef\0\0Z", 9));

    char before[16];
    memcpy(before, buf, sizeof buf);
    EXPECT_EQ(vekReadLine(input.stream(), sizeof buf, buf, &eofFlag), 0);
    EXPECT_EQ(eofFlag, -1);
    EXPECT_EQ(memcmp(before, buf, sizeof buf), 0);
}

TEST(VekReadLineDeathTest, ReadErrorShowsWhatTheBufferHolds)
{
    int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    InStream dir(fd);
    char buf[16] = "ab";
    int eofFlag = 0;
    EXPECT_EXIT(vekReadLine(&dir, sizeof buf, buf, &eofFlag), testing::ExitedWithCode(1),
                "^vekReadLine: Error strerr: Is a directory\r\n"
                "vekReadLine: Error length:line  =2: ab\r\n$");
    close(fd);
}

// A temporary file open for writing; text() flushes and reads it back.
class Output {
public:
    Output()
    {
        char name[] = "/tmp/lineio_test.XXXXXX";
        fd_ = mkstemp(name);
        EXPECT_GE(fd_, 0);
        unlink(name);
        stream_ = std::make_unique<OutStream>(fd_, "test output failed\n");
    }
    ~Output()
    {
        stream_.reset();
        close(fd_);
    }
    OutStream* stream() { return stream_.get(); }
    std::string text()
    {
        stream_->flush();
        std::string all;
        char chunk[4096];
        ssize_t n;
        lseek(fd_, 0, SEEK_SET);
        while ((n = ::read(fd_, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<size_t>(n));
        return all;
    }

private:
    int fd_ = -1;
    std::unique_ptr<OutStream> stream_;
};

TEST(VekWriteLineNl, WritesLenBytesAndALineEnd)
{
    Output output;
    char empty[1] = {'x'};
    EXPECT_EQ(vekWriteLineNl(output.stream(), empty, 0), 0);
    EXPECT_EQ(empty[0], '\0');
    char six[8] = "abcdef";
    EXPECT_EQ(vekWriteLineNl(output.stream(), six, 3), 0);
    EXPECT_EQ(std::string(six, 7), std::string("abc\0ef\0", 7));
    char withNul[8] = {'a', 'b', '\0', 'c', 'd', 'e'};
    vekWriteLineNl(output.stream(), withNul, 5);
    char carriage[8] = "a\rb";
    vekWriteLineNl(output.stream(), carriage, 3);
    EXPECT_EQ(output.text(), "\r\nabc\r\nab\r\na\rb\r\n");
}

TEST(VekWriteLineNlDeathTest, FailedWriteEndsTheProcess)
{
    EXPECT_EXIT(
        {
            int fd = open("/dev/full", O_WRONLY);
            OutStream full(fd, "vekWriteLineNl: Error\n");
            char line[4] = "abc";
            vekWriteLineNl(&full, line, 3);
            full.flush();
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "^vekWriteLineNl: Error\r\n$");
}

}  // namespace
