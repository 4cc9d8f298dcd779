/*
 * Handles a read that gave nextWholeRecord no whole line: a read error or an unended last line is
 * reported on standard error and may end the run, while any other status quietly ends the records.
 */
#include "recordlib/wholerecord.h"

#include <cstring>

namespace {

// Each part is written by its length, so a dropped last line is shown with the bytes behind a NUL
// too.
void writeMessage(const RecordMessages& messages, std::string_view message, std::string_view text)
{
    platform::OutStream& err = platform::err();
    err.write(messages.prefix.data(), messages.prefix.size());
    err.write(message.data(), message.size());
    err.put(messages.separator);
    err.write(text.data(), text.size());
    err.put('\n');
}

}  // namespace

bool endOfRecords(platform::InStream& in, const RecordMessages& messages,
                  platform::InStream::LineStatus status, const char*& data, size_t& len)
{
    if (status == platform::InStream::ReadError) {
        writeMessage(messages, messages.readError, strerror(in.error()));
        platform::exitProcess(1);
    }
    if (status != platform::InStream::LastLine)
        return false;
    if (messages.unendedLastLine == UnendedLastLine::IsDropped) {
        writeMessage(messages, messages.lastLine, std::string_view(data, len));
        return false;
    }
    writeMessage(messages, messages.lastLine, std::string_view(data, strnlen(data, len)));
    platform::exitProcess(1);
}
