// The condition control file reader over arbitrary files. Every condition
// it accepts is echoed as read, and a control line written from the echo
// reads back as the same condition.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory_file.h"
#include "select/conditions.h"

namespace {

char line[lineSize];
ConditionTable table;
ConditionTable again;

std::string readBack(int fd)
{
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

// Runs the reader on file with standard error caught; returns the count, or
// -1 when it ended the run. echo receives what it wrote.
int readAll(const std::string& file, ConditionTable& t, std::string& echo)
{
    int in = memoryFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    int caught = memoryFile(nullptr, 0);
    int saved = dup(2);
    dup2(caught, 2);
    int count = -1;
    long long needed = 0;
    try {
        platform::InStream stream(in, 4096);
        count = readConditions(&stream, "ctl", line, t, &needed);
    } catch (const platform::ProcessExit& e) {
        FUZZ_CHECK(e.status == 1);
    }
    dup2(saved, 2);
    close(saved);
    echo = readBack(caught);
    close(caught);
    close(in);
    return count;
}

std::vector<std::string> echoLines(const std::string& echo)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = echo.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        lines.push_back(echo.substr(pos, end - pos));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file(reinterpret_cast<const char*>(data), size);
    std::string echo;
    int count = readAll(file, table, echo);
    if (count < 0)
        return 0;
    std::vector<std::string> lines = echoLines(echo);
    FUZZ_CHECK(lines.size() == static_cast<size_t>(count) + 3);
    for (int i = 0; i < count; ++i) {
        const std::string& e = lines[static_cast<size_t>(i) + 3];
        int code = table.code[i];
        FUZZ_CHECK(code >= 0 && code < operatorCount && table.column[i] >= 1);
        // The echo: number, Column and length in 10, 10 and 8 columns (a
        // wider length runs into its neighbours), the operator, then the
        // Value or Column2 and Length.
        if (table.length[i] < 100000000) {
            FUZZ_CHECK(std::stol(e.substr(0, 10)) == i + 1);
            FUZZ_CHECK(std::stol(e.substr(10, 10)) == table.column[i]);
            FUZZ_CHECK(std::stol(e.substr(20, 8)) == table.length[i]);
        }
        std::string control = std::to_string(table.column[i]) + " " + operatorText[code] + " ";
        if (code < firstFieldCode) {
            FUZZ_CHECK(e.size() >= 33 && e.compare(33, std::string::npos, table.value[i]) == 0);
            std::string quoted = "\"";
            for (char c : table.value[i])
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += "\"";
            // A longer Value would not fit the token window.
            if (quoted.size() + 1 > 2048)
                continue;
            control += quoted;
        } else {
            FUZZ_CHECK(table.column2[i] >= 1 && table.length[i] >= 0);
            control += std::to_string(table.column2[i]) + " " + std::to_string(table.length[i]);
        }
        std::string echoAgain;
        FUZZ_CHECK(readAll(control + "\n", again, echoAgain) == 1);
        FUZZ_CHECK(again.column[0] == table.column[i] && again.code[0] == code &&
                   again.length[0] == table.length[i]);
        if (code < firstFieldCode)
            FUZZ_CHECK(again.value[0] == table.value[i]);
        else
            FUZZ_CHECK(again.column2[0] == table.column2[i]);
        FUZZ_CHECK(echoLines(echoAgain).back().substr(10) == e.substr(10));
    }
    return 0;
}
