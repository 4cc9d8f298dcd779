// The numbers of the frequency table rows, written by hand: a row costs no
// format-string parse. The counts go through platform::putCount.
#pragma once

#include <initializer_list>
#include <string_view>

namespace platform {
class OutStream;
}

namespace counters {

// Writes one table row, its key pieces and then tail, and a line end. A
// short row goes to the stream in one piece.
void writeRow(platform::OutStream& out, std::initializer_list<std::string_view> pieces,
              std::string_view tail);

// Writes ratio as "%f" does: fixed notation with 6 decimals, the exact
// binary value rounded to nearest, ties to even. Needs 400 bytes. Returns
// the end.
char* putRatio(char* p, double ratio);

}  // namespace counters
