// The "%d" scan and the leading-integer conversion against strtoll.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "platform/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // The C string ends at the first NUL, so later input bytes play no part.
    const char* s = text.c_str();

    int value = 12345;
    const char* next = nullptr;
    bool ok = platform::scanInt(s, value, &next);

    const char* p = s;
    while (platform::isScanSpace(static_cast<unsigned char>(*p)))
        ++p;
    // Skips one sign at most, so "+-5" must be refused.
    const char* digits = p + (*p == '+' || *p == '-');
    bool expectOk = *digits >= '0' && *digits <= '9';
    FUZZ_CHECK(ok == expectOk);
    if (ok) {
        errno = 0;
        char* end = nullptr;
        // On overflow strtoll returns the nearest long long limit, which still clamps to the right
        // int, and end lies past all digits.
        long long wide = strtoll(p, &end, 10);
        long long clamped = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : wide;
        FUZZ_CHECK(value == clamped);
        FUZZ_CHECK(next == end);
    }
    // Without a number leadingInt must give 0.
    FUZZ_CHECK(platform::leadingInt(s) == (ok ? value : 0));
    return 0;
}
