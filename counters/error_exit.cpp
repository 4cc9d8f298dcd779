#include "counters/error_exit.h"

#include <cstring>

#include "platform/textio.h"

void errorExit(std::string_view message, std::string_view text)
{
    platform::OutStream& err = platform::err();
    err.write(message.data(), message.size());
    err.put(' ');
    err.write(text.data(), text.size());
    err.put('\n');
    platform::exitProcess(1);
}

void errorExit(const char* message, const char* text)
{
    errorExit(std::string_view(message), std::string_view(text ? text : ""));
}

void errorExit(const char* message, const char* text, size_t textLength)
{
    errorExit(std::string_view(message), std::string_view(text, textLength));
}

bool nextRecord(platform::InStream& in, std::string_view& record)
{
    const char* data;
    size_t len;
    switch (in.getLine(data, len)) {
    case platform::InStream::Line:
        record = std::string_view(data, len);
        return true;
    case platform::InStream::End:
        return false;
    case platform::InStream::LastLine:
        // The line is shown up to its first NUL byte.
        errorExit("Error: Last line is not empty.", data, strnlen(data, len));
    case platform::InStream::ReadError:
        break;
    }
    errorExit("Error: Read error on standard input.", strerror(in.error()));
}
