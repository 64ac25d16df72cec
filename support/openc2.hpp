// Line channels: line-by-line access to text files through the platform's
// byte streams, outside the record input and output of the numerical
// modules. A channel is a number 0 to 99, the slot of one open stream.
// Written lines are trimmed and ended by CR LF; read lines lose their line
// end. Names are taken as they are (callers resolve them first).
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// A channel number, or -1 for none.
using C2Channel = int32_t;

constexpr int32_t kC2ChannelCount = 100;
// Longest name or written line taken from a fixed-length argument.
constexpr int32_t kC2TextLimit = 1024;
// Most bytes one read takes.
constexpr int32_t kC2ReadLimit = 1023;

// MODE -3..3, by its absolute value: 0 "r+b", 1 "rb", 2 "w+b", 3 "a+b".
// STATUS 0; -13 bad mode; -22 mode 2 cannot create or empty the file; -12
// the file cannot be opened; -42 every channel is in use (nothing opened).
// CHANNEL is -1 on failure.
void c2open(C2Channel& channel, ctext name, const int32_t& mode, int32_t& status);
// STATUS 0; -23 end of file (LINE blank); -25 the line ended by a read
// failure or by the end of the file without LF (its text is returned); -42
// the line is longer than one read (its rest comes with the next call);
// -12 the channel is not open.
void c2read(const C2Channel& channel, ftext line, int32_t& status);
// STATUS 0; -26 short write; -12 the channel is not open.
void c2write(const C2Channel& channel, ctext line, int32_t& status);
// STATUS 0, or -12 when the channel is not open or the close fails (the
// slot is free again either way).
void c2close(const C2Channel& channel, int32_t& status);

// Closes every open channel and empties the table (tests).
void reset_openc2();

}  // namespace mvx
