/*
 * Takes the current time, breaks it down into local time and formats the parts with its own
 * English names.
 */
#include "platform/locale.h"

#include <cstdio>
#include <ctime>

namespace platform {

std::string localTimeText()
{
    // Our own names: the text must not follow the user's locale.
    static const char weekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // On failure the zeroed fields give "Sun Jan 00 00:00:00 1900".
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &t))
        t = std::tm{};
    char text[128];
    // The double modulo keeps the table indexes in range even for negative values: -1 gives
    // weekday 6.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d",
                  weekdays[(t.tm_wday % 7 + 7) % 7], months[(t.tm_mon % 12 + 12) % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

}  // namespace platform
