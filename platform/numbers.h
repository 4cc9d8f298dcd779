// The two ways this suite reads a number from text, and the one way it
// writes a count without a format parse.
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

// Writes value in decimal at p, right-aligned in width columns (filled with
// blanks on the left, wider when the digits need it), as "%*lld" does.
// Needs width + 20 bytes. Returns the end.
char* putCount(char* p, long long value, int width);

}  // namespace platform
