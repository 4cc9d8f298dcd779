// Buffered text-mode streams over file descriptors.
//
// Input: a CR immediately followed by LF is read as one LF; a lone CR stays a
// byte of the line. Output: every LF written goes out as CR LF.
//
// Flush policy: an output stream is flushed when its buffer is full, before
// every write to standard error, before every refill of an input buffer, and
// at exit, where standard output is closed as well: some file systems report
// a lost write only then. A failed write or close is fatal: the stream's
// failure message goes to standard error and the process ends with status 1
// (or the status chosen with setFailStatus).
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

namespace platform {

// Flushes every open output stream.
void flushAll();

// Flushes everything and ends the process. When a write failed, the failed
// stream's status (1 unless chosen) replaces the given one.
[[noreturn]] void exitProcess(int status);

// Writes "out of memory" on standard error and ends the process with
// status 1. A failed new comes here too.
[[noreturn]] void outOfMemory();

// Drains every output stream once, reporting each that fails, closes
// standard output (a failed close is a failed write) and gives the exit
// status: a failed write replaces any status, a failed write to standard
// error replaces 0. exitProcess ends with it.
int finishOutput(int status);

#ifdef KOL_FUZZ
// In fuzzing builds exitProcess throws this instead of ending the process.
struct ProcessExit {
    int status;
};
#endif

// Sizes of one read and of an output buffer; small enough to stay in cache.
constexpr size_t inputBlock = 64 * 1024;
constexpr size_t outputBlock = 64 * 1024;

class InStream {
public:
    // blockSize is the size of one read; tests use small ones.
    explicit InStream(int fd, size_t blockSize = inputBlock);
    ~InStream();
    InStream(const InStream&) = delete;
    InStream& operator=(const InStream&) = delete;

    // Copies bytes up to and including the next LF, at most max of them.
    // endReached is set when the input ended during this read; *holdsNul,
    // when asked for, tells whether the bytes copied hold a NUL. Returns
    // the number of bytes copied, or -1 on a read error (see error()).
    long readPiece(char* dst, size_t max, bool& endReached, bool* holdsNul = nullptr);

    enum LineStatus { End = 0, Line = 1, LastLine = 2, ReadError = -1 };
    // Next whole line without its LF, of any length; the view stays valid
    // until the next call. LastLine is a final line that had no LF.
    LineStatus getLine(const char*& data, size_t& len);

    // Raw block read for binary copying: no CR LF translation.
    long readRaw(char* dst, size_t max);

    int error() const { return error_; }

private:
    long fill();

    int fd_;
    char* buf_;
    size_t cap_;
    size_t pos_ = 0;
    size_t end_ = 0;
    // The buffer holds no NUL from pos_ up to here: one scan a block serves
    // many lines.
    size_t noNulBefore_ = 0;
    bool pendingCR_ = false;
    bool eof_ = false;
    int error_ = 0;
};

class OutStream {
public:
    // failMessage is written to standard error when this stream cannot take
    // its bytes. bufferSize is the bytes held before a write; tests use
    // small ones.
    OutStream(int fd, std::string failMessage, size_t bufferSize = outputBlock);
    // The standard error stream: unbuffered, and a failure is only noted.
    struct Unbuffered {};
    OutStream(int fd, Unbuffered);
    ~OutStream();
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;

    void write(const char* data, size_t len);
    void write(const std::string& s) { write(s.data(), s.size()); }
    void put(char c);
    // Writes count copies of c (not an LF).
    void fill(char c, size_t count);

    // Bytes of one line, which hold no LF: no translation is needed.
    void writeLineBytes(const char* data, size_t len)
    {
        if (!unbuffered_ && len <= cap_ - len_) {
            memcpy(buf_ + len_, data, len);
            len_ += len;
            return;
        }
        write(data, len);
    }
    // The line end, CR LF.
    void endLine()
    {
        if (!unbuffered_ && len_ + 2 <= cap_) {
            buf_[len_++] = '\r';
            buf_[len_++] = '\n';
            return;
        }
        put('\n');
    }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Hands the buffer to the kernel; a failure ends the process.
    void flush();
    // Flushes and closes the descriptor; a failure ends the process.
    void close();

    void setFailMessage(std::string message) { failMessage_ = std::move(message); }
    // The exit status after a failed write to this stream; 1 unless set.
    void setFailStatus(int status) { failStatus_ = status; }

private:
    friend void flushAll();
    friend int finishOutput(int);
    friend void exitProcess(int);
    bool drain();
    void closeAtExit();
    void fail();
    void noteFailure();
    void append(const char* data, size_t len);
    void afterWrite();

    int fd_;
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
    std::string failMessage_;
    bool failed_ = false;
    int failStatus_ = 1;
    bool unbuffered_ = false;
    OutStream* next_ = nullptr;
};

InStream& in();
OutStream& out();
// Standard error writes every call at once, after all output streams have
// been flushed.
OutStream& err();

// Open a file by name; -1 with errno set on failure.
int openRead(const char* path);
int openWrite(const char* path);

// What a named output file is to the run. Input: a file that one of inputs
// is open on, a pipe or FIFO as much as a regular file. StandardOutput: the
// regular file that standard output is open on. Terminals and other
// character devices, and sockets, are shared by design and always Apart.
enum class NamedOutput { Apart, Input, StandardOutput };
NamedOutput classifyNamedOutput(const char* path, std::initializer_list<int> inputs);

// For output fd, a regular file that some of inputs are open on too: false
// when one of them has bytes left to read after its offset. Otherwise each
// such input, already at its end, reads as empty from now on, so that the
// run cannot read back what it writes to fd; true. False too when no
// descriptor is left for that.
bool separateOutputFromInputs(int fd, std::initializer_list<int> inputs);

}  // namespace platform
