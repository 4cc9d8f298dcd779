/*
 * Both pointer overloads wrap their arguments in views and forward to the string_view overload,
 * which alone writes and exits.
 */
#include "counters/error_exit.h"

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
    // A null text is printed as empty; message gets no such check.
    errorExit(std::string_view(message), std::string_view(text ? text : ""));
}

void errorExit(const char* message, const char* text, size_t textLength)
{
    errorExit(std::string_view(message), std::string_view(text, textLength));
}
