// The edges of the output buffer, which the programs' 64 KiB buffer hides:
// every kind of write starts at every offset of a small buffer, so that a
// CR LF or a run of bytes ends on the buffer's last byte, on its last two
// bytes and exactly at full. After each call the descriptor must hold a
// prefix of the output and the stream no more than its buffer.
//
// The input buffer's edges the same way: every line ending at every offset
// of a small block, before and after the buffer grows.
#include "platform/textio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using platform::InStream;
using platform::OutStream;

// A stream with the given buffer size over a temporary file.
class Sink {
public:
    explicit Sink(size_t bufferSize) : bufferSize_(bufferSize)
    {
        char name[] = "/tmp/textio_test.XXXXXX";
        fd_ = mkstemp(name);
        EXPECT_GE(fd_, 0);
        unlink(name);
        stream_ = std::make_unique<OutStream>(fd_, "test output failed\n", bufferSize);
    }
    ~Sink()
    {
        stream_.reset();
        close(fd_);
    }
    OutStream& stream() { return *stream_; }

    // The bytes that have reached the descriptor.
    std::string delivered() const
    {
        struct stat st;
        if (fstat(fd_, &st) != 0)
            return "fstat failed";
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        ssize_t n = pread(fd_, bytes.data(), bytes.size(), 0);
        bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return bytes;
    }

    // True when the descriptor holds the first bytes of expected and the
    // stream holds back the rest, at most one buffer of it.
    bool holdsPrefixOf(const std::string& expected) const
    {
        std::string got = delivered();
        return got.size() <= expected.size() && expected.compare(0, got.size(), got) == 0 &&
               expected.size() - got.size() <= bufferSize_;
    }

private:
    size_t bufferSize_;
    int fd_ = -1;
    std::unique_ptr<OutStream> stream_;
};

enum class Call { EndLine, PutLineFeed, PutByte, WriteLineFeeds, WriteMixed, Fill,
                  WriteLineBytes, Printf };

const Call allCalls[] = {Call::EndLine, Call::PutLineFeed, Call::PutByte, Call::WriteLineFeeds,
                         Call::WriteMixed, Call::Fill, Call::WriteLineBytes, Call::Printf};

const char* nameOf(Call call)
{
    switch (call) {
    case Call::EndLine:
        return "endLine";
    case Call::PutLineFeed:
        return "put LF";
    case Call::PutByte:
        return "put";
    case Call::WriteLineFeeds:
        return "write LFs";
    case Call::WriteMixed:
        return "write with LFs";
    case Call::Fill:
        return "fill";
    case Call::WriteLineBytes:
        return "writeLineBytes";
    case Call::Printf:
        return "printf";
    }
    return "?";
}

// Makes the call with an item of about length bytes; returns the bytes it
// must put out.
std::string make(OutStream& out, Call call, size_t length)
{
    switch (call) {
    case Call::EndLine:
        out.endLine();
        return "\r\n";
    case Call::PutLineFeed:
        out.put('\n');
        return "\r\n";
    case Call::PutByte:
        out.put('p');
        return "p";
    case Call::WriteLineFeeds:
        out.write(std::string(length, '\n'));
        return [&] {
            std::string crlfs;
            for (size_t i = 0; i < length; ++i)
                crlfs += "\r\n";
            return crlfs;
        }();
    case Call::WriteMixed: {
        std::string text;
        std::string translated;
        for (size_t i = 0; i < length; ++i) {
            char c = i % 3 == 2 ? '\n' : static_cast<char>('a' + i % 3);
            text += c;
            translated += c == '\n' ? "\r\n" : std::string(1, c);
        }
        out.write(text);
        return translated;
    }
    case Call::Fill:
        out.fill('f', length);
        return std::string(length, 'f');
    case Call::WriteLineBytes: {
        std::string text(length, 'w');
        out.writeLineBytes(text.data(), text.size());
        return text;
    }
    case Call::Printf: {
        std::string text(length, 'q');
        out.printf("%s%d\n", text.c_str(), 7);
        return text + "7\r\n";
    }
    }
    return "";
}

// Fills the buffer to offset, then makes the call twice (the second shows
// the state the first left), then flushes.
void runAt(size_t bufferSize, size_t offset, Call call, size_t length)
{
    Sink sink(bufferSize);
    OutStream& out = sink.stream();
    std::string expected = make(out, Call::WriteLineBytes, offset);
    for (int round = 0; round < 2; ++round) {
        expected += make(out, call, length);
        if (!sink.holdsPrefixOf(expected)) {
            ADD_FAILURE() << nameOf(call) << " of " << length << " at offset " << offset
                          << " of " << bufferSize << ", round " << round << ": delivered "
                          << sink.delivered().size() << " of " << expected.size();
            return;
        }
    }
    out.flush();
    EXPECT_EQ(sink.delivered(), expected)
        << nameOf(call) << " of " << length << " at offset " << offset << " of " << bufferSize;
}

TEST(OutStream, EveryCallAtEveryOffsetOfASmallBuffer)
{
    for (size_t bufferSize : {2, 3, 8})
        for (size_t offset = 0; offset <= bufferSize; ++offset)
            for (Call call : allCalls)
                for (size_t length = 0; length <= 2 * bufferSize + 1; ++length)
                    runAt(bufferSize, offset, call, length);
}

TEST(OutStream, TheProgramsBufferAtItsEnd)
{
    // The size every program runs with: a 65,535-byte line and its CR LF.
    const size_t size = platform::outputBlock;
    for (size_t offset = size - 3; offset <= size; ++offset)
        for (Call call : allCalls)
            for (size_t length : {0, 1, 2, 3})
                runAt(size, offset, call, length);
}

TEST(OutStream, PrintfLongerThanItsLocalBuffer)
{
    for (size_t offset : {0, 5, 7, 8}) {
        for (size_t length : {509, 510, 511, 600}) {
            Sink sink(8);
            std::string expected = make(sink.stream(), Call::WriteLineBytes, offset);
            expected += make(sink.stream(), Call::Printf, length);
            EXPECT_TRUE(sink.holdsPrefixOf(expected)) << offset << " " << length;
            sink.stream().flush();
            EXPECT_EQ(sink.delivered(), expected) << offset << " " << length;
        }
    }
}

using Lines = std::vector<std::pair<InStream::LineStatus, std::string>>;

// What getLine must give for bytes: a CR right before an LF goes, every LF
// ends a line, and the bytes behind the last LF are a last line.
Lines splitLines(const std::string& bytes)
{
    Lines lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (bytes[i] == '\n') {
            lines.emplace_back(InStream::Line, line);
            line.clear();
        } else {
            line += bytes[i];
        }
    }
    if (!line.empty())
        lines.emplace_back(InStream::LastLine, line);
    lines.emplace_back(InStream::End, "");
    return lines;
}

// The lines getLine gives for bytes read through a pipe in blocks of
// blockSize, up to the end or a read error.
Lines getLines(const std::string& bytes, size_t blockSize)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The inputs are far smaller than a pipe holds.
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    Lines lines;
    {
        InStream in(fds[0], blockSize);
        InStream::LineStatus status;
        do {
            const char* data = nullptr;
            size_t len = 0;
            status = in.getLine(data, len);
            lines.emplace_back(status, status == InStream::Line || status == InStream::LastLine
                                           ? std::string(data, len) : std::string());
        } while ((status == InStream::Line || status == InStream::LastLine) &&
                 lines.size() <= bytes.size() + 1);
    }
    close(fds[0]);
    return lines;
}

TEST(InStream, EveryLineEndAtEveryOffsetOfASmallBlock)
{
    // Each ending closes a line of n bytes behind a first line of lead
    // bytes, so that over all n and lead it falls on the buffer's last
    // byte, on its last two bytes and exactly at full, in the first block
    // and in the grown buffer. Those without an LF end the input.
    const struct {
        const char* name;
        std::string ending;
    } endings[] = {
        {"LF", "\n"},
        {"CR LF", "\r\n"},
        {"CR inside the line", "\rc\n"},
        {"CR CR LF", "\r\r\n"},
        {"NUL", std::string("\0\n", 2)},
        {"CR and the end", "\r"},
        {"unended last line", ""},
    };
    for (size_t blockSize : {2, 3, 4, 8}) {
        for (const auto& ending : endings) {
            bool last = ending.ending.find('\n') == std::string::npos;
            for (size_t lead = 0; lead <= blockSize + 1; ++lead) {
                for (size_t n = 0; n <= 3 * blockSize + 2; ++n) {
                    std::string bytes = std::string(lead, 'a') + "\n" + std::string(n, 'b') +
                                        ending.ending + (last ? "" : "z\n");
                    ASSERT_EQ(getLines(bytes, blockSize), splitLines(bytes))
                        << ending.name << " behind " << n << " bytes and a line of " << lead
                        << ", block " << blockSize;
                }
            }
        }
    }
}

}  // namespace
