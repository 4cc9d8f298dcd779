// Preloaded under a program to make its system calls fail the way some file
// systems and drivers do. The environment chooses the faults:
//   KOL_FAULT_CLOSE=TARGET   close() of TARGET fails with EIO (the descriptor
//                            is released all the same, as on Linux)
//   KOL_FAULT_WRITE0=TARGET  write() to TARGET returns 0 for a non-empty buffer
//   KOL_FAULT_ALIGNED=1      aligned_alloc() has no memory to give, as when
//                            the system has no huge pages left
//   KOL_FAULT_DEVNULL=1      opening /dev/null fails with ENOENT, as in a
//                            root without /dev
// TARGET is a descriptor number or the name of a file; a file is recognised
// by device and inode, however it was opened.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

bool isTarget(const char* target, int fd)
{
    if (!target || !*target)
        return false;
    char* end = nullptr;
    long number = std::strtol(target, &end, 10);
    if (*end == '\0')
        return number == fd;
    struct stat named;
    struct stat open;
    return ::stat(target, &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The programs are single-threaded: a plain lazy lookup will do.
template <typename F>
F next(F& cached, const char* name)
{
    if (!cached)
        cached = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    return cached;
}

int (*realClose)(int);
int (*realOpen)(const char*, int, ...);
void* (*realAlignedAlloc)(size_t, size_t);
ssize_t (*realWrite)(int, const void*, size_t);

}  // namespace

extern "C" int close(int fd)
{
    bool fails = isTarget(std::getenv("KOL_FAULT_CLOSE"), fd);
    int result = next(realClose, "close")(fd);
    if (fails && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    if (count > 0 && isTarget(std::getenv("KOL_FAULT_WRITE0"), fd))
        return 0;
    return next(realWrite, "write")(fd, data, count);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    const char* fault = std::getenv("KOL_FAULT_ALIGNED");
    if (fault && *fault == '1') {
        errno = ENOMEM;
        return nullptr;
    }
    return next(realAlignedAlloc, "aligned_alloc")(alignment, size);
}

// The programs open every file with open().
extern "C" int open(const char* path, int flags, ...)
{
    // The mode argument is there only when a file may be created.
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const char* fault = std::getenv("KOL_FAULT_DEVNULL");
    if (fault && *fault == '1' && std::strcmp(path, "/dev/null") == 0) {
        errno = ENOENT;
        return -1;
    }
    return next(realOpen, "open")(path, flags, mode);
}
