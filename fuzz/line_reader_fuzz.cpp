// The line reader and the whole-line reader against a plain model of them:
// CR LF becomes LF, lines come in pieces of size - 1 bytes, a NUL ends the
// returned text, one trailing LF is removed.
#include <cstring>
#include <string>
#include <vector>

#include "memory_file.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"

namespace {

// Drops a CR only directly before an LF: CR CR LF keeps its first CR, and a CR at the very end
// stays.
std::string textMode(const uint8_t* data, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        out.push_back(static_cast<char>(data[i]));
    }
    return out;
}

// Predicts each vekReadLine result from the converted text and advances pos by what the call must
// consume, until the end of input is reported.
void checkPieces(const std::string& text, int fd, size_t block, int size)
{
    platform::InStream in(fd, block);
    // The filler makes a missing terminating NUL show up in the check of buf[want].
    std::vector<char> buf(static_cast<size_t>(size), 'Z');
    size_t pos = 0;
    for (;;) {
        // 7 is neither expected result, so a call that leaves the flag unset fails.
        int eof = 7;
        int len = vekReadLine(&in, size, buf.data(), &eof);
        if (pos == text.size()) {
            FUZZ_CHECK(len == 0 && eof == -1);
            return;
        }
        size_t max = static_cast<size_t>(size) - 1;
        size_t lf = text.find('\n', pos);
        size_t take = lf == std::string::npos ? text.size() - pos : lf - pos + 1;
        // The end is noticed only while the buffer still has room. With size 5, "abc" reports it
        // at once, but "abcd" fills the buffer, returns 0 and leaves the end to the next call.
        bool ranOut = lf == std::string::npos && take < max;
        if (take > max)
            take = max;
        std::string piece = text.substr(pos, take);
        pos += take;
        // A NUL shortens the returned text, not what is consumed: pos has already moved past the
        // whole piece.
        size_t want = piece.find('\0');
        if (want == std::string::npos)
            want = piece.size();
        if (want > 0 && piece[want - 1] == '\n')
            --want;
        FUZZ_CHECK(len == static_cast<int>(want));
        FUZZ_CHECK(eof == (ranOut ? -1 : 0));
        FUZZ_CHECK(memcmp(buf.data(), piece.data(), want) == 0);
        FUZZ_CHECK(buf[want] == '\0');
        if (ranOut)
            return;
    }
}

// Unlike checkPieces, expects whole lines of any length with NULs kept as data, and a separate
// status for a last line without LF.
void checkLines(const std::string& text, int fd, size_t block)
{
    platform::InStream in(fd, block);
    size_t pos = 0;
    for (;;) {
        const char* data = nullptr;
        size_t len = 0;
        auto status = in.getLine(data, len);
        if (pos == text.size()) {
            FUZZ_CHECK(status == platform::InStream::End);
            return;
        }
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string::npos ? text.size() : lf;
        FUZZ_CHECK(status == (lf == std::string::npos ? platform::InStream::LastLine
                                                      : platform::InStream::Line));
        FUZZ_CHECK(len == end - pos && memcmp(data, text.data() + pos, len) == 0);
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Blocks of 2 to 32 bytes make lines and CR LF pairs straddle the block boundaries.
    size_t block = 2 + data[0] % 31;
    int lineSize = 2 + data[1] % 40;
    data += 2;
    size -= 2;
    std::string text = textMode(data, size);

    int fd = memoryFile(data, size);
    if (fd < 0)
        return 0;
    checkPieces(text, fd, block, lineSize);
    // Both checks read the same descriptor, so the second must start from the beginning again.
    lseek(fd, 0, SEEK_SET);
    checkLines(text, fd, block);
    close(fd);
    return 0;
}
