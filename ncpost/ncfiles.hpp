// NC files: their names, the deletion of the files that earlier runs left
// under the same names, the list $MVXZONE/ncfile.lis, the beginning of a
// file (program start, header comments, header template, start lines,
// tool line, first point) and its end (retract, end lines, statistics,
// trailer template, program-end lines); the NC set counter of
// posoutil.res, the head angles of the header and the tool axis.
//
// An NC file is written under a fresh name beside its path and renamed
// over it when it is complete, so that a run that stops leaves the old
// file or none, never a cut one; the counter file is written the same way.
// The list and the journal records name a file only once it is in place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// The unit of ncfile.lis.
constexpr int32_t kNcListUnit = 14;

// Opens $MVXZONE/ncfile.lis on its unit as a new file (an older one is
// replaced); stops the run naming "ncfile.lis" when it cannot be opened.
void open_nc_list();

// ppfich().output_directory: "$MVXDATAOUT/" expanded, or empty (the
// working directory) when the expansion fails.
void output_directory();

// The tool-path number N as a 10-column piece of a file name: up to 10000
// the number in 5 columns, above it the main number (N mod 10000) in 4,
// S1, the sub number in 2 and S2; then '0' in the first column for a main
// number below 10 or, with THREE_DIGITS, below 100 (and in the second
// below 10).
fchar<10> format_tp_number(int32_t n, char s1, char s2, bool three_digits);
// The ~O text of the run from the tool-path number.
void tp_number_text(int32_t tool_path);
// The tool-path number text and the counter suffix of file FILE_NUMBER;
// the ~O text too (tp_number_text).
void nc_name_parts(int32_t tool_path, int32_t file_number);
// The path of NC file FILE_NUMBER of the run, as it is created.
std::string nc_file_path(int32_t tool_path, int32_t file_number);

// Deletes the NC files 1 to 100 of the tool path that are there, up to
// the 11th missing one.
void delete_old_nc_files(int32_t tool_path);
// Names the next NC file, announces it and opens its channel
// (ppfich().channel); stops the run when it cannot be opened.
void open_nc_file(int32_t tool_path, int32_t& file_number);

// Opens an NC file and writes its beginning and the first point X, Y.
void ovfich(int32_t& block, float x, float y);
// Writes the end of the NC file and closes it; END is 1 at the end of the
// run, 0 for a split. Once the file is in place its journal records are
// written and its path is appended to ncfile.lis.
void fmfich(int32_t& block, int32_t end);
void write_header(int32_t file_number, int32_t& block);
void write_tool_line(int32_t& block);
// The label of line 4 for tool number TOOL.
std::string tool_label(int32_t tool);

// The tool axis of the header: (0, 0, 1) of the tool path taken into the
// machine frame, times the work-zone scale, with the axes of line 22.
std::array<float, 3> header_tool_axis();
// The first solution of the head angles of the tool axis (X, Y).
void axis_to_ac_angles(float x, float y, float& a, float& c);
// pprun().head_angles from $TMP/angle.cal, or from the tool axis solved
// against the head's axis ranges.
void head_angles();
void print_tool_axis();

// The first and last values of the NC set counter from posoutil.res of
// the working directory; the counter takes the first value.
void read_counter_range();
// Saves the counter to $MVXZONE/posoutil.res; prints the last positions.
void write_counter();

// Provided by the run statistics and the template module: the statistics
// of the NC file (console, comments) with its journal records written at
// once (a file's close writes them only once it is in place), and the
// header and trailer templates.
void write_statistics(int32_t& block);
void header_template(int32_t& block);
void trailer_template(int32_t& block);

}  // namespace mvx::ncpost
