// The two ways this suite reads a number from text.
#pragma once

namespace platform {

// The "%d" scan: optional white space and sign, then at least one decimal
// digit, up to the first other byte. Returns false when no integer begins
// here. A value beyond the 32-bit range gives the nearest limit. On success
// *next points behind the last digit.
bool scanInt(const char* text, int& value, const char** next = nullptr);

// The leading-integer conversion: the same reading, but a text without
// digits gives 0; it never fails.
int leadingInt(const char* text);

// The white space of the "%d" and "%s" scans.
inline bool isScanSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace platform
