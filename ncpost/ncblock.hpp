// NC blocks and records: a move as an ISO block or an APT/CL record, the
// block numbers, comment lines, the texts written when the feed changes,
// the periodic insertion, and the one routine through which every line of
// an NC file passes on its way to the file's channel (ppfich().channel).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ncpost/numfmt.hpp"
#include "ncpost/ppstate.hpp"
#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// Writes one move to the point X, Y, Z (tool-path coordinates; a value
// above 90000 marks an axis that is not to be moved) with FEED.
void write_block(int32_t& block, float x, float y, float z, int32_t feed);

// Output coordinates of a tool-path point. A position whose output passes
// 30000 stops the run naming where the point came from.
void to_machine_point(float x, float y, float z, float& ox, float& oy, float& oz);
// The signed axis permutation of line 22.
void map_axes(float& x, float& y, float& z);

// The text of the block number of the next numbered line (20 characters,
// the letter in columns 1-10 and the number to its right; wider when the
// number reaches the letter's columns), or blank.
NumberText block_number(int32_t& block);

void write_comment(std::string_view text, int32_t& block);
// A numbered line: the block number and TEXT with its ~ variables
// replaced, blanks removed; nothing for a blank text.
void write_numbered_text(int32_t& block, ctext text);
void write_event_text(int32_t& block, std::string_view text, int32_t numbered);
// The texts of a change of feed from LAST_FEED to FEED: those written
// before the block when BEFORE is 1, else those written after it.
void feed_change_texts(int32_t& block, int32_t feed, int32_t before, int32_t last_feed);
void periodic_insertion();
// The lines of a group of the machine definition, each with its ~
// variables replaced; numbered lines (mode 2) and the others lose their
// blanks as the flags say.
void write_line_group(const LineGroup& group, int32_t& block, bool numbered_no_blanks, bool plain_no_blanks);

void reset_last_point();
// With DEBUG, "[*" TEXT "*]" goes at the end of the next NC line.
void debug_marker(std::string_view text);
// Writes TEXT (blanks removed with BLANK_REMOVAL 1, else trailing blanks
// cut) with the block-end text; counts its characters.
void write_nc_line(std::string_view text, int32_t blank_removal);
void set_echo_period(int32_t period);

// The last input point of the current file.
void last_input_point(float& x, float& y, float& z);
// A real from a text of at most 20 characters: without a '.', its last
// non-blank character is taken as the point; blanks count as zeros.
void read_decimal_text(ctext text, float& value, int32_t& ok);

// Statistics of the NC file: a move to X, Y, Z (output units) with FEED,
// measured from the last position; and their reset at a file start.
void add_statistics(float x, float y, float z, int32_t feed);
void reset_statistics();

}  // namespace mvx::ncpost
