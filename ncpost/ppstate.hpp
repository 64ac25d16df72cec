// The post-processor's process-wide records. A run fills them once, in the
// order of its steps, and they live until the process ends; each record has
// a reset for the tests, which puts back the values a fresh process has.
//
//   ppmach    the fixed lines of the machine definition
//   ppadd     its option lines '#'+number
//   pptec     tool-path values of the parameter file and the safety height
//   ppstats   lengths, times, extents and last positions of the NC file
//   ppfich    output directory, names of the program, set and file, channel
//   infoption options of journal record 37, record 38 and record 39
//   numbloc   block numbering, modal state of the file, NC set counter
//   pptexte   texts 1 to 170 of the textg catalogue
//   pprun     the values of the run that the main program shares
//   pppoint   the reading of the point file: previous point, event flags
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/fixedtext.hpp"
#include "support/openc2.hpp"

namespace mvx::ncpost {

// Lines of the machine definition kept, and the width of each.
constexpr int32_t kMachineLines = 200;
constexpr int32_t kMachineLineWidth = 80;
constexpr int32_t kMachineReadWidth = 75;
constexpr int32_t kEndLines = 20;
constexpr int32_t kToolLabels = 49;

// The "no value" coordinate of the modal state.
constexpr float kNoValue = 99999.99f;

// A number format of the machine definition (coordinates, feeds, angles).
struct NumberFormat {
    int32_t form = 1;
    int32_t scale = 1;
    int32_t decimals = 3;
    int32_t drop_point = 0;
    int32_t plus = 0;
    int32_t comma = 0;
    int32_t leading = 1;
};

// A group of lines of the machine definition that follow their line:
// COUNT lines from line FIRST (1-based) on, written by MODE.
struct LineGroup {
    int32_t count = 0;
    int32_t mode = 0;
    int32_t first = 0;
};

struct PpMach {
    std::array<fchar<kMachineLineWidth>, kMachineLines> lines{};
    int32_t line_count = 0;

    // Line 1.
    int32_t apt = 0;
    int32_t debug = 0;
    int32_t vericut = 0;
    int32_t start_switch = 0;
    fchar<60> start_text;
    // Line 2.
    int32_t end_count = 0;
    std::array<fchar<60>, kEndLines> end_lines{};
    // Line 3.
    int32_t comment_mode = 0;
    fchar<20> comment_open;
    fchar<20> comment_close;
    // Line 4.
    int32_t label_count = 0;
    std::array<fchar<20>, kToolLabels> labels{};
    std::array<int32_t, kToolLabels> label_limits{};
    // Line 5.
    NumberFormat coord;
    // Line 6.
    int32_t modal = 0;
    // Line 7.
    int32_t block_split_mode = 0;
    int32_t block_split_max = 0;
    int32_t block_split_margin = 0;
    // Line 8.
    int32_t numbering_mode = 0;
    int32_t first_number = 1;
    fchar<10> number_letter;
    int32_t letter_after = 0;
    // Line 9.
    int32_t increment = 0;
    // Line 10.
    int32_t tool_switch = 0;
    fchar<20> tool_suffix;
    // Line 11.
    int32_t end_line_switch = 0;
    fchar<20> end_line_text;
    // Line 12.
    int32_t first_move_mode = 0;
    fchar<20> rapid_code;
    int32_t rapid_threshold = 0;
    int32_t rapid_repeat = 0;
    // Line 13.
    int32_t feed_word_mode = 0;
    fchar<20> feed_code;
    fchar<20> first_feed_text;
    // Line 14.
    int32_t z_origin = 0;
    // Line 15.
    LineGroup start_lines;
    // Line 16.
    int32_t extension_switch = 0;
    fchar<20> extension;
    // Line 17.
    int32_t block_end_switch = 0;
    fchar<20> block_end;
    int32_t block_end_len = 0;
    // Line 18.
    int32_t size_split_mode = 0;
    int32_t size_split_max = 0;
    int32_t size_split_margin = 0;
    // Line 19.
    int32_t lt_split_mode = 0;
    int32_t lt_split_limit = 0;
    int32_t lt_split_time = 0;  // 1: the limit counts minutes of feed moves
    fchar<20> lt_split_text;
    // Line 20.
    int32_t frequency_mode = 0;
    int32_t frequency = 1;
    // Line 21.
    int32_t first_point_mode = 0;
    fchar<20> first_point_text;
    // Line 22: output axis k = axis_sign[k] * input axis axis_input[k].
    int32_t mapping = 0;
    fchar<60> axis_word;
    std::array<int32_t, 3> axis_input{0, 1, 2};
    std::array<int32_t, 3> axis_sign{1, 1, 1};
    fchar<10> feed_letter;
    // Line 23.
    LineGroup first_file_lines;
    // Line 24.
    int32_t event_split = 0;
    fchar<20> event_split_text;
    // Line 25.
    int32_t incremental_mode = 0;
    fchar<10> absolute_code;
    fchar<10> incremental_code;
    // Lines 26 and 27.
    int32_t feed_after_rapid = 0;
    std::array<fchar<20>, 2> feed_after_rapid_texts{};
    int32_t rapid_after_feed = 0;
    std::array<fchar<20>, 2> rapid_after_feed_texts{};
    // Line 28.
    int32_t info_comments = 0;
    int32_t statistics_comments = 0;
    // Line 29.
    int32_t axis_letter_switch = 0;
    std::array<fchar<2>, 3> axis_letters{fchar<2>("X"), fchar<2>("Y"), fchar<2>("Z")};
    // Line 30.
    NumberFormat feed{0, 1, 0, 1, 0, 0, 0};
    // Line 31.
    int32_t head_angle_switch = 0;
    // Line 32.
    int32_t event_text_mode = 0;
    std::array<fchar<20>, 3> event_texts{};
    // Line 33.
    int32_t insertion_mode = 0;
    int32_t insertion_n = 0;
    fchar<20> insertion_text;

    // A line holds "~U" or "~C": the counters are echoed at each NC file.
    int32_t counter_echo = 0;
    // Columns 73-74 of numbered APT records.
    fchar<2> sequence_label;
};

struct PpAdd {
    std::array<int32_t, 100> present{};  // option #n was given
    fchar<20> insertion_text2;           // #34: second text of the periodic insertion
    fchar<20> insertion_text3;           // #35: its third text
    fchar<20> block_text;                // #40: text put in every ISO block
    int32_t block_text_first = 0;        // #40: not 0, after the block number; 0, at the end
    int32_t output_unit = 0;             // #41: 1 millimetres, 2 inches
    int32_t split_attempt_limit = 100;   // #42: calls a split may wait for a good place
    int32_t lt_split_margin = -10;       // #43: margin of the length or time split
    int32_t feed_repeat = 0;             // #45: 0 feed code on feed blocks; other, code and word repeated
    fchar<20> engagement_line;           // #46: numbered line before an engagement from feed 23
    fchar<20> feed24_code;               // #47: motion code of feed-24 blocks (no feed word then)
    fchar<5> file_prefix;                // #50: NC file name prefix
    fchar<20> before_first_text;         // #51: numbered text before the first point of a file
    LineGroup before_first_lines;        // #52: line group before the first point
    fchar<20> after_first_text;          // #53: numbered text after the first point of a file
    LineGroup after_first_lines;         // #54: line group after the first point
    LineGroup close_lines;               // #56: line group at each file close
    char blanked_char = ' ';             // #58: replaced by a blank in NC lines
    int32_t tilde3_code = 0;             // #60: character code of ~3
    LineGroup program_start_lines;       // #62: line group after the program-start line
    int32_t feed23_on_switch = 0;        // #63: 1 before, 2 after the block that enters feed 23
    fchar<60> feed23_on_text;            // #63
    int32_t feed23_off_switch = 0;       // #64: the same when the feed leaves feed 23
    fchar<60> feed23_off_text;           // #64
    float filter_tolerance = 0.0f;       // #65: point filter tolerance
    int32_t filter_mode = 0;             // #65: 0 drops close points, other snaps them
    float c_min = -90.0f, c_max = 90.0f, c_step = 0.0f;  // #66
    int32_t head_type = -2;                              // #67
    float a_min = -90.0f, a_max = 90.0f, a_step = 0.0f;  // #67
    NumberFormat angle{0, 1, 2, 0, 0, 0, 1};             // #69
    int32_t code1001_feed = 0;           // #70: code -1001 gives feed 24 (1) or feed 23 (2)
    std::array<char, 2> tp_separators{'S', ' '};  // #71: after the main and the sub number
    std::array<fchar<20>, 2> tilde4_texts{};      // #72: the two texts of ~4
    std::array<fchar<20>, 2> tilde5_texts{};      // #74: the two texts of ~5
    LineGroup code1003_lines;            // #75: written for code -1003, parameter 98 equal to 1
    LineGroup code1003_other_lines;      // #76: the same, parameter 98 above 1
    LineGroup tool_lines;                // #77: line group after the tool line
    int32_t tool_lines_switch = 0;       // #77: 1 writes it
    int32_t zero_z = 0;                  // #78: 1, no Z word and Z output as 0
    float feed_factor = 1.0f;            // #79: applied to every feed word
    std::array<fchar<20>, 3> feed_names{};  // #80: names of feed 25, feed 24, feed 23
    std::array<float, 3> point_factors{1.0f, 1.0f, 1.0f};  // #81: scale of x, y, z of the points
    fchar<60> header_template_name;      // #83
    int32_t header_mode = 0;             // #83
    int32_t header_blank_removal = 0;    // #83
    LineGroup template_parameters;       // #84: NAME VALUE lines for the templates
    fchar<60> trailer_template_name;     // #85
    int32_t trailer_mode = 0;            // #85
    int32_t trailer_blank_removal = 0;   // #85

    bool has(int32_t option) const { return option >= 0 && option < 100 && present[static_cast<size_t>(option)] != 0; }
};

// Values of the tool path's parameter file; the number of each is in its
// comment.
struct PpTec {
    int32_t tool_path = 0;               // 2
    float corner_radius = 0.0f;          // 3
    float tool_radius = 0.0f;            // 4
    float pass_step = 0.0f;              // 7: step between passes (~6)
    float scallop = 0.0f;                // 9
    float thickness = 0.0f;              // 10
    float stock_thickness = 0.0f;        // 11: in the safety height
    std::array<float, 5> box{};          // 13 to 17
    float retract_distance = 0.0f;       // 18: in the safety height and the minimum plane
    float z_step = 0.0f;                 // 19: depth step between levels (~9)
    float approach = 0.0f;               // 20
    int32_t feed23 = 0, feed24 = 0, feed25 = 0;  // 23, 24, 25
    int32_t tool_number = 0;             // 26
    int32_t cpp_number = 0;              // 53: ~N and the first split counter
    int32_t tilde5_choice = 0;           // 97: 2 makes ~5 the second #74 text
    int32_t insertion_group = 0;         // 98: the group of code -1003 (1: #75, above 1: #76)
    int32_t tilde7_value = 0;            // 99: ~7
    int32_t tilde8_value = 0;            // 100: ~8
    float safety_height = 0.0f;
};

struct PpStats {
    double feed_length = 0, feed_time = 0, rapid_length = 0, rapid_time = 0;
    std::array<float, 3> minimum{999999.0f, 999999.0f, 999999.0f};
    std::array<float, 3> maximum{-999999.0f, -999999.0f, -999999.0f};
    double split_accumulator = 0;
    double insertion_length = 0;
    std::array<float, 3> tool_axis{0.0f, 0.0f, 1.0f};
    // Modal positions of the NC file (output units, as written).
    std::array<float, 3> last{kNoValue, kNoValue, kNoValue};
    std::array<int64_t, 3> last_int{};  // units of 0.0001
    std::array<int32_t, 3> known{};
    std::array<float, 3> last_input{kNoValue, kNoValue, kNoValue};
};

struct PpFich {
    std::string output_directory;
    fchar<40> program_name;
    fchar<40> set_name;
    std::string file_name;  // the current NC file's name
    std::string file_path;
    fchar<10> tp_text;      // tool-path number text of the file name
    fchar<3> suffix;        // counter suffix of the file name
    fchar<20> tp_text71;    // ~O: the number with the #71 separators
    C2Channel channel = -1;
    // The NC file under way is written under this fresh name beside its
    // path and renamed over it when complete; empty when none is open.
    std::string temp_path;
    // The same for the NC set counter file while it is written.
    std::string counter_temp;
    int32_t cleanup_registered = 0;
    int32_t old_files_deleted = 0;  // the earlier runs' NC files are gone
    // The journal records of the NC file being closed (key, text), made
    // with its statistics and written once the file is in place; then the
    // record numbers they went to (key, record), until the file is listed.
    std::vector<std::pair<int32_t, std::string>> file_records;
    std::vector<std::pair<int32_t, int32_t>> written_records;
};

struct InfOption {
    std::array<int32_t, 10> option{};
    float split_limit = 0.0f;   // record 38
    int32_t split_limit_ok = 1; // record 38 read as a number (or is not there)
    fchar<120> frame_name;      // record 39
    std::string journal_name;   // the journal's name for messages
};

struct NumBloc {
    int32_t block = 1;
    int32_t first_block = 1;    // the next block is the first of the file
    int32_t first_feed_pending = 1;
    int32_t previous_absolute = 1;
    int32_t last_feed = 0;
    int32_t current_feed = 0;
    int64_t char_count = 0;
    int32_t frequency_counter = 0;
    int32_t first_call = 1;     // block_number not yet called in the run
    int32_t engagement = 0;     // numbering engagement flag
    int32_t insertion_blocks = 0;
    int32_t set_counter = 0, set_first = 0, set_last = 0;
    int32_t partial_counter = 1;
    int32_t split_counter = 0;
    int32_t file_number = 0;
    int32_t e_counter = 0;      // ~E
    int32_t echo_period = 99999;
    int32_t echo_counter = 0;
    int32_t line_end = 0;       // 0: not taken yet
    fchar<20> marker;           // debug marker of the next line
    fchar<20> event_text;       // pending event text of the next block
    int32_t insertion_flag = 0; // the point of the block is a -1003 insertion
};

struct PpTexte {
    std::array<fchar<70>, 170> text{};
    std::array<int32_t, 170> len{};
};

struct PpRun {
    int32_t unit_code = 1;
    float output_factor = 1.0f;
    float zone_scale = 1.0f;
    int32_t tilted = 0;
    std::array<float, 3> last_valid{kNoValue, kNoValue, kNoValue};
    int32_t point_counter = 0;
    std::array<float, 3> current_point{};  // the point of the current wrtpnt call
    std::array<float, 3> head_angles{};    // A, B, C
    int32_t point_xy_order = 0;            // the point file's XY-order flag
    // Where the point in process comes from, for messages: the point file
    // and its line, or the journal and its key (the start point).
    std::string point_source;
    const char* point_where = "line";
    int64_t point_line = 0;
    // Takes a point from computation coordinates into the machine frame
    // (frame 4); the run installs the frame service here. Without one the
    // points are taken as machine coordinates.
    void (*to_frame4)(float x, float y, float z, float& fx, float& fy, float& fz) = nullptr;
    // The point writer's own state: an NC file is open, the calls in a row
    // at which a split was due and not taken, the point a re-approach
    // after a split starts from.
    int32_t file_open = 0;
    int32_t split_attempts = 0;
    std::array<float, 3> saved_point{};
    // The point writer the run feeds; wrtpnt when not set (a test records
    // the calls here).
    void (*writer)(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end,
                   int32_t& block) = nullptr;
};

// The previous point before the first record and after the last.
constexpr float kNoPreviousXY = 123456792.0f;
constexpr float kNoPreviousZ = -123456792.0f;
constexpr int32_t kNoPreviousCode = 123456789;

struct PpPoint {
    int32_t unit = 2;
    int32_t open = 0;
    std::string path;
    int64_t line = 0;  // the file line read last (the header is line 1)
    // The last position accepted by the reader.
    std::array<float, 3> previous{kNoPreviousXY, kNoPreviousXY, kNoPreviousZ};
    int32_t previous_code = kNoPreviousCode;
    // The mapped code of the last point handed out.
    double previous_feed = 1000000.0;
    int32_t split_pending = 0;
    std::array<int32_t, 3> event_pending{};  // event texts 1 to 3
    int32_t engagement_text = 0;             // the #46 text is due
};

namespace detail {

struct Records {
    PpMach mach;
    PpAdd add;
    PpTec tec;
    PpStats stats;
    PpFich fich;
    InfOption inf;
    NumBloc num;
    PpTexte texte;
    PpRun run;
    PpPoint point;
};

// One object of the program's, made before main (no start-up code of the
// program reads it), so that the accessors below need no guard of a
// first use: the point path reads these records a dozen times a point.
extern Records g_records;

}  // namespace detail

inline PpMach& ppmach() { return detail::g_records.mach; }
inline PpAdd& ppadd() { return detail::g_records.add; }
inline PpTec& pptec() { return detail::g_records.tec; }
inline PpStats& ppstats() { return detail::g_records.stats; }
inline PpFich& ppfich() { return detail::g_records.fich; }
inline InfOption& infoption() { return detail::g_records.inf; }
inline NumBloc& numbloc() { return detail::g_records.num; }
inline PpTexte& pptexte() { return detail::g_records.texte; }
inline PpRun& pprun() { return detail::g_records.run; }
inline PpPoint& pppoint() { return detail::g_records.point; }

void reset_ppmach();
void reset_ppadd();
void reset_pptec();
void reset_ppstats();
void reset_ppfich();
void reset_infoption();
void reset_numbloc();
void reset_pptexte();
void reset_pprun();
void reset_pppoint();
// Every record above.
void reset_ncpost_state();

// Texts 1 to 170 of the textg catalogue into pptexte.
void load_pptexte();
// Text k (1 to 170) of pptexte, trimmed; empty outside.
std::string pp_text(int32_t k);

}  // namespace mvx::ncpost
