#include "platform/textio.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

OutStream* openOutputs = nullptr;
bool stderrFailed = false;
bool anyWriteFailed = false;
// The exit status of the first output stream that failed.
int writeFailStatus = 1;
bool exiting = false;
OutStream* standardOutput = nullptr;
// Standard output was closed when we started: a descriptor that cannot be
// written stands in for it.
bool standardOutputMissing = false;

// A descriptor that whoever started us set non-blocking: wait until it is
// ready instead of failing. False when the wait itself fails.
bool awaitReady(int fd, short events)
{
    struct pollfd p = {fd, events, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool mustWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Writes every byte or reports failure; retries on interruption and waits
// on a full non-blocking descriptor.
bool writeAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n > 0) {
            data += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || (mustWait(errno) && awaitReady(fd, POLLOUT))))
            continue;
        // Nothing taken and no error to retry: trying again would spin.
        return false;
    }
    return true;
}

// One read(), retried on interruption and on an empty non-blocking
// descriptor; -1 with errno set on a read error.
ssize_t readSome(int fd, char* dst, size_t max)
{
    for (;;) {
        ssize_t n = ::read(fd, dst, max);
        if (n >= 0 || !(errno == EINTR || (mustWait(errno) && awaitReady(fd, POLLIN))))
            return n;
    }
}

// Removes every CR that stands right before an LF; returns the new length.
size_t joinCrLf(char* p, size_t n)
{
    char* cr = static_cast<char*>(memchr(p, '\r', n));
    if (!cr)
        return n;
    const char* src = cr;
    const char* end = p + n;
    char* dst = cr;
    while (src < end) {
        if (*src == '\r' && src + 1 < end && src[1] == '\n') {
            ++src;
            continue;
        }
        *dst++ = *src++;
    }
    return static_cast<size_t>(dst - p);
}

void* allocOrDie(size_t n)
{
    void* p = std::malloc(n);
    if (!p)
        outOfMemory();
    return p;
}

// The last flush when main returns instead of calling exitProcess.
void flushAtExit()
{
    if (!exiting) {
        int status = finishOutput(0);
        if (status != 0)
            _exit(status);
    }
}

// Whether descriptor fd is open on the file that file describes; open gets
// the descriptor's status.
bool isOpenOn(const struct stat& file, int fd, struct stat& open)
{
    return ::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino;
}

// A standard descriptor closed by the caller gets a descriptor that names
// the root directory without opening it, so that its use fails with EBADF
// instead of some file opened later taking its number. The root is there
// where /dev is not, and opened again by name (as /dev/stdin) it is a
// directory: a failed read, never a wait.
struct StandardDescriptors {
    StandardDescriptors()
    {
        bool closed[3];
        for (int fd = 0; fd <= 2; ++fd)
            closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
        standardOutputMissing = closed[1];
        if (!closed[0] && !closed[1] && !closed[2])
            return;
        // The lowest closed descriptor is the one this takes.
        int standIn = ::open("/", O_PATH);
        if (standIn < 0)
            return;
        for (int fd = 0; fd <= 2; ++fd) {
            if (closed[fd] && fd != standIn)
                dup2(standIn, fd);
        }
    }
} standardDescriptors;

// A failed new ends the run as a failed malloc does, not by an abort.
struct OutOfMemoryExit {
    OutOfMemoryExit() { std::set_new_handler(outOfMemory); }
} outOfMemoryExit;

}  // namespace

// Written straight to the descriptor: the streams may not exist yet.
void outOfMemory()
{
    static const char msg[] = "out of memory\n";
    writeAll(2, msg, sizeof msg - 1);
    exitProcess(1);
}

// ---------------------------------------------------------------- input

InStream::InStream(int fd, size_t blockSize)
    : fd_(fd), buf_(static_cast<char*>(allocOrDie(blockSize < 2 ? 2 : blockSize))),
      cap_(blockSize < 2 ? 2 : blockSize)
{
}

InStream::~InStream()
{
    std::free(buf_);
}

// Reads the next block behind end_, translated. Returns the bytes added,
// 0 at the end of the input, -1 on a read error.
long InStream::fill()
{
    if (eof_)
        return 0;
    flushAll();
    for (;;) {
        size_t held = pendingCR_ ? 1 : 0;
        char* region = buf_ + end_;
        size_t room = cap_ - end_ - held;
        ssize_t n = readSome(fd_, region + held, room);
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        if (n == 0) {
            eof_ = true;
            if (pendingCR_) {
                pendingCR_ = false;
                buf_[end_++] = '\r';
                return 1;
            }
            return 0;
        }
        if (pendingCR_)
            region[0] = '\r';
        pendingCR_ = false;
        size_t len = joinCrLf(region, static_cast<size_t>(n) + held);
        // A CR at the end of the block may belong to a CR LF split by it.
        if (region[len - 1] == '\r') {
            pendingCR_ = true;
            --len;
        }
        end_ += len;
        if (len > 0)
            return static_cast<long>(len);
    }
}

long InStream::readPiece(char* dst, size_t max, bool& endReached, bool* holdsNul)
{
    endReached = false;
    size_t copied = 0;
    while (copied < max) {
        if (pos_ == end_) {
            pos_ = end_ = noNulBefore_ = 0;
            long got = fill();
            if (got < 0)
                return -1;
            if (got == 0) {
                endReached = true;
                break;
            }
        }
        size_t want = end_ - pos_;
        if (want > max - copied)
            want = max - copied;
        const char* src = buf_ + pos_;
        const char* lf = static_cast<const char*>(memchr(src, '\n', want));
        size_t take = lf ? static_cast<size_t>(lf - src) + 1 : want;
        if (holdsNul && pos_ + take > noNulBefore_) {
            size_t from = pos_ > noNulBefore_ ? pos_ : noNulBefore_;
            const char* nul = static_cast<const char*>(memchr(buf_ + from, '\0', end_ - from));
            noNulBefore_ = nul ? static_cast<size_t>(nul - buf_) : end_;
            if (noNulBefore_ < pos_ + take)
                *holdsNul = true;
        }
        memcpy(dst + copied, src, take);
        copied += take;
        pos_ += take;
        if (lf)
            break;
    }
    return static_cast<long>(copied);
}

InStream::LineStatus InStream::getLine(const char*& data, size_t& len)
{
    size_t scanned = 0;
    for (;;) {
        const char* start = buf_ + pos_;
        size_t avail = end_ - pos_;
        const char* lf = static_cast<const char*>(memchr(start + scanned, '\n', avail - scanned));
        if (lf) {
            data = start;
            len = static_cast<size_t>(lf - start);
            pos_ += len + 1;
            return Line;
        }
        scanned = avail;
        if (eof_) {
            if (avail == 0)
                return End;
            data = start;
            len = avail;
            pos_ = end_;
            return LastLine;
        }
        if (pos_ > 0) {
            memmove(buf_, start, avail);
            pos_ = 0;
            end_ = avail;
            noNulBefore_ = 0;
        }
        if (cap_ - end_ < 2) {
            // A line longer than the buffer: make room for it.
            size_t bigger = cap_ * 2;
            char* grown = static_cast<char*>(std::realloc(buf_, bigger));
            if (!grown)
                outOfMemory();
            buf_ = grown;
            cap_ = bigger;
        }
        if (fill() < 0)
            return ReadError;
    }
}

long InStream::readRaw(char* dst, size_t max)
{
    if (pos_ < end_) {
        size_t take = end_ - pos_ < max ? end_ - pos_ : max;
        memcpy(dst, buf_ + pos_, take);
        pos_ += take;
        return static_cast<long>(take);
    }
    flushAll();
    ssize_t n = readSome(fd_, dst, max);
    if (n < 0)
        error_ = errno;
    return static_cast<long>(n);
}

// ---------------------------------------------------------------- output

// Two bytes at least: a CR LF goes into the buffer whole.
OutStream::OutStream(int fd, std::string failMessage, size_t bufferSize)
    : fd_(fd),
      buf_(static_cast<char*>(allocOrDie(bufferSize < 2 ? 2 : bufferSize))),
      cap_(bufferSize < 2 ? 2 : bufferSize),
      failMessage_(std::move(failMessage)),
      next_(openOutputs)
{
    openOutputs = this;
}

OutStream::OutStream(int fd, Unbuffered)
    : fd_(fd), buf_(static_cast<char*>(allocOrDie(outputBlock))), cap_(outputBlock),
      unbuffered_(true)
{
}

OutStream::~OutStream()
{
    if (fd_ >= 0)
        flush();
    for (OutStream** p = &openOutputs; *p; p = &(*p)->next_) {
        if (*p == this) {
            *p = next_;
            break;
        }
    }
    std::free(buf_);
}

bool OutStream::drain()
{
    if (len_ == 0 || failed_)
        return true;
    size_t len = len_;
    len_ = 0;
    if (writeAll(fd_, buf_, len))
        return true;
    if (unbuffered_) {
        stderrFailed = true;
        return true;
    }
    noteFailure();
    return false;
}

void OutStream::noteFailure()
{
    if (!anyWriteFailed)
        writeFailStatus = failStatus_;
    failed_ = true;
    anyWriteFailed = true;
}

void OutStream::fail()
{
    err().write(failMessage_.data(), failMessage_.size());
    exitProcess(failStatus_);
}

void OutStream::flush()
{
    if (!drain())
        fail();
}

void OutStream::close()
{
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0) {
        fd_ = -1;
        noteFailure();
        fail();
    }
    fd_ = -1;
}

// The last close, after the last drain: a failure is reported as a failed
// drain is, and the process goes on to its end.
void OutStream::closeAtExit()
{
    if (fd_ < 0 || failed_)
        return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        noteFailure();
        err().write(failMessage_.data(), failMessage_.size());
    }
}

void OutStream::afterWrite()
{
    if (unbuffered_)
        drain();
}

void OutStream::put(char c)
{
    if (unbuffered_ && len_ == 0)
        flushAll();
    if (len_ + 2 > cap_)
        flush();
    if (c == '\n')
        buf_[len_++] = '\r';
    buf_[len_++] = c;
    afterWrite();
}

void OutStream::fill(char c, size_t count)
{
    if (unbuffered_)
        flushAll();
    while (count > 0) {
        if (len_ == cap_)
            flush();
        size_t room = cap_ - len_;
        size_t take = count < room ? count : room;
        memset(buf_ + len_, c, take);
        len_ += take;
        count -= take;
    }
    afterWrite();
}

void OutStream::append(const char* data, size_t len)
{
    const char* end = data + len;
    while (data < end) {
        const char* lf = static_cast<const char*>(memchr(data, '\n', static_cast<size_t>(end - data)));
        size_t seg = lf ? static_cast<size_t>(lf - data) : static_cast<size_t>(end - data);
        while (seg > 0) {
            if (len_ == cap_)
                flush();
            size_t room = cap_ - len_;
            size_t take = seg < room ? seg : room;
            memcpy(buf_ + len_, data, take);
            len_ += take;
            data += take;
            seg -= take;
        }
        if (lf) {
            if (len_ + 2 > cap_)
                flush();
            buf_[len_++] = '\r';
            buf_[len_++] = '\n';
            ++data;
        }
    }
}

void OutStream::write(const char* data, size_t len)
{
    if (unbuffered_)
        flushAll();
    append(data, len);
    afterWrite();
}

void OutStream::printf(const char* format, ...)
{
    char local[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof local) {
        write(local, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    write(big.data(), static_cast<size_t>(n));
}

void flushAll()
{
    for (OutStream* s = openOutputs; s; s = s->next_) {
        if (!s->drain())
            s->fail();
    }
}

// ---------------------------------------------------------------- process

void exitProcess(int status)
{
#ifdef KOL_FUZZ
    for (OutStream* s = openOutputs; s; s = s->next_)
        s->len_ = 0;
    throw ProcessExit{status};
#endif
    std::_Exit(finishOutput(status));
}

int finishOutput(int status)
{
    if (!exiting) {
        exiting = true;
        // A failing stream reports and comes back here; it is drained once.
        for (OutStream* s = openOutputs; s; s = s->next_) {
            if (!s->drain())
                err().write(s->failMessage_.data(), s->failMessage_.size());
        }
        if (standardOutput && !standardOutputMissing)
            standardOutput->closeAtExit();
    }
    if (anyWriteFailed)
        return writeFailStatus;
    if (stderrFailed && status == 0)
        return 1;
    return status;
}

InStream& in()
{
    static InStream stream(0);
    return stream;
}

OutStream& out()
{
    static OutStream* stream = [] {
        struct stat st;
        if (fstat(1, &st) == 0 && S_ISFIFO(st.st_mode)) {
#ifdef F_SETPIPE_SZ
            // A bigger pipe lets the next filter of a pipeline read in large
            // blocks; a refusal changes nothing.
            (void)fcntl(1, F_SETPIPE_SZ, 1 << 20);
#endif
        }
        std::atexit(flushAtExit);
        standardOutput = new OutStream(1, "Standard output write error\n");
        return standardOutput;
    }();
    return *stream;
}

OutStream& err()
{
    static OutStream* stream = new OutStream(2, OutStream::Unbuffered{});
    return *stream;
}

int openRead(const char* path)
{
    return ::open(path, O_RDONLY | O_CLOEXEC);
}

int openWrite(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

NamedOutput classifyNamedOutput(const char* path, std::initializer_list<int> inputs)
{
    struct stat named;
    if (::stat(path, &named) != 0 || S_ISCHR(named.st_mode) || S_ISSOCK(named.st_mode))
        return NamedOutput::Apart;
    struct stat open;
    for (int fd : inputs) {
        if (isOpenOn(named, fd, open))
            return NamedOutput::Input;
    }
    if (S_ISREG(named.st_mode) && isOpenOn(named, 1, open))
        return NamedOutput::StandardOutput;
    return NamedOutput::Apart;
}

bool separateOutputFromInputs(int fd, std::initializer_list<int> inputs)
{
    struct stat output;
    if (::fstat(fd, &output) != 0 || !S_ISREG(output.st_mode))
        return true;
    struct stat open;
    for (int input : inputs) {
        if (!isOpenOn(output, input, open))
            continue;
        off_t at = ::lseek(input, 0, SEEK_CUR);
        if (at >= 0 && at < open.st_size)
            return false;
    }
    // Each such input gets the read end of a pipe whose write end is
    // closed: an empty input, also when opened again by name.
    for (int input : inputs) {
        if (!isOpenOn(output, input, open))
            continue;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        dup2(ends[0], input);
        ::close(ends[0]);
        ::close(ends[1]);
    }
    return true;
}

}  // namespace platform
