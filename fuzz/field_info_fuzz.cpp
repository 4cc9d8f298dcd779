// The column-definition readers over arbitrary files. A definition that
// parses must read back the same values from a line written from them.
#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "memory_file.h"
#include "recordlib/fieldinfo.h"

namespace {

// One set of the arrays a reader fills, entry i belonging to definition i. The name strings are
// owned here and freed by release.
struct Tables {
    int start[maxDefinitions];
    int length[maxDefinitions];
    int outPos[maxDefinitions];
    int layerStart[maxDefinitions];
    int layerLength[maxDefinitions];
    char* name[maxDefinitions];
};

// Static storage starts every name as null, so release also works after reader 0, which fills no
// names. The second set keeps a read-back from overwriting the values it is compared with.
Tables first;
Tables again;

// Opened on the first call and then shared by all runs, so repeated inputs do not use up
// descriptors.
platform::OutStream& listing()
{
    static platform::OutStream stream(open("/dev/null", O_WRONLY | O_CLOEXEC), "listing\n");
    return stream;
}

// Goes over the whole array instead of a count, because a reader that ended the run returns none.
// Resetting to null prevents a second delete in a later run.
void release(Tables& t)
{
    for (char*& n : t.name) {
        delete[] n;
        n = nullptr;
    }
}

// Runs one reader; returns the number of definitions, or -1 when it ended
// the run.
int readAll(int reader, const std::string& file, int maxFields, Tables& t, int& required)
{
    int fd = memoryFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    if (fd < 0)
        return -1;
    int count = -1;
    try {
        platform::InStream in(fd, 4096);
        if (reader == 0)
            count = vekSetFldInfoB(&in, &listing(), maxFields, 1, &required, t.start, t.length,
                                   t.outPos);
        else if (reader == 1)
            count = vekSetFldInfoC(&in, &listing(), maxFields, 1, &required, t.start, t.length,
                                   t.outPos, t.name);
        else
            count = vekSetFldInfoD(&in, &listing(), maxFields, 1, &required, t.start, t.length,
                                   t.outPos, t.name, t.layerStart, t.layerLength);
    } catch (const platform::ProcessExit& e) {
        FUZZ_CHECK(e.status == 1 || e.status == 4);
    }
    close(fd);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses both settings: 7 gives reader 1 and 1 + 2 % 8 = 3 fields at most.
    int reader = data[0] % 3;
    int maxFields = 1 + (data[0] / 3) % 8;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    int required = -1;
    int count = readAll(reader, file, maxFields, first, required);
    if (count >= 0) {
        FUZZ_CHECK(count <= maxFields);
        // Computed in 64 bits so that large starts and lengths cannot overflow before the
        // clamping. A field at column 10 with length 5 needs 14 bytes, and the largest need
        // counts.
        long long need = 0;
        // Matches the 1 that readAll passes as first output position; lengths 5 and 3 then give
        // positions 1 and 6.
        long long pos = 1;
        for (int i = 0; i < count; ++i) {
            FUZZ_CHECK(first.start[i] >= -2);
            need = std::max(need, static_cast<long long>(first.start[i]) + first.length[i] - 1);
            FUZZ_CHECK(first.outPos[i] == static_cast<int>(std::clamp<long long>(pos, INT_MIN, INT_MAX)));
            pos += first.length[i];
        }
        FUZZ_CHECK(required == static_cast<int>(std::min<long long>(need, INT_MAX)));

        // Read every definition back from a line of its own (readers C, D).
        for (int i = 0; reader != 0 && i < count; ++i) {
            // Reader 0 is left out because it is given no name array to rebuild the line from.
            std::string line = std::to_string(first.start[i]) + " " + std::to_string(first.length[i]);
            if (reader == 2)
                line += " " + std::to_string(first.layerStart[i]) + " " +
                        std::to_string(first.layerLength[i]);
            line += " " + std::string(first.name[i]);
            // A longer line would come back in pieces.
            if (line.size() > 8191)
                continue;
            line += "\n";
            int again_required = 0;
            FUZZ_CHECK(readAll(reader, line, 1, again, again_required) == 1);
            FUZZ_CHECK(again.start[0] == first.start[i] && again.length[0] == first.length[i]);
            FUZZ_CHECK(strcmp(again.name[0], first.name[i]) == 0);
            if (reader == 2)
                FUZZ_CHECK(again.layerStart[0] == first.layerStart[i] &&
                           again.layerLength[0] == first.layerLength[i]);
            // Frees the name before the next round reads into the same entry.
            release(again);
        }
    }
    release(first);
    return 0;
}
