// The whole-record reader: each line of an input, of any length and without
// its line feed, is one record.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/textio.h"

// How a last line without a line feed ends the records.
enum class UnendedLastLine {
    // Its message, with the line up to its first NUL byte, ends the run
    // with status 1.
    EndsRun,
    // Its message, with every byte of the line, is only a warning: the line
    // is no record and the records end.
    IsDropped,
};

// What the reader writes on standard error when an input goes wrong: the
// prefix, the message, the separator, the line or the system's error text,
// and a line end. A read error always ends the run with status 1.
struct RecordMessages {
    std::string_view lastLine;
    std::string_view readError;
    std::string_view prefix = {};
    char separator = ' ';
    UnendedLastLine unendedLastLine = UnendedLastLine::EndsRun;
};

// The texts of the tabulation and listing programs for standard input.
inline constexpr RecordMessages standardInputMessages{
    .lastLine = "Error: Last line is not empty.",
    .readError = "Error: Read error on standard input.",
};

// The input gave no whole line: reports as messages says. Returns false when
// the run goes on. data and len are read only for a last line, the one
// status that sets them.
bool endOfRecords(platform::InStream& in, const RecordMessages& messages,
                  platform::InStream::LineStatus status, const char*& data, size_t& len);

// The next record, or false when the records have ended. The view stays
// valid until the next read of in. Always inlined, so that a record costs
// no more than the getLine call itself.
[[gnu::always_inline]] inline bool nextWholeRecord(platform::InStream& in,
                                                   const RecordMessages& messages,
                                                   std::string_view& record)
{
    const char* data;
    size_t len;
    platform::InStream::LineStatus status = in.getLine(data, len);
    if (status == platform::InStream::Line) [[likely]] {
        record = std::string_view(data, len);
        return true;
    }
    return endOfRecords(in, messages, status, data, len);
}
