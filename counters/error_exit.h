// The fatal error exit of the tabulation, selection and listing programs.
#pragma once

#include <cstddef>
#include <string_view>

// Writes message, one blank, text and a line end to standard error, then
// ends the process with status 1 (output already written is flushed).
// Nothing is put before the message. The length form takes a text that is
// not NUL-terminated.
[[noreturn]] void errorExit(const char* message, const char* text);
[[noreturn]] void errorExit(const char* message, const char* text, size_t textLength);
[[noreturn]] void errorExit(std::string_view message, std::string_view text);
