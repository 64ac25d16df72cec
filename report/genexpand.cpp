/*
 * Rewrites text in place, one character for one, so lengths and positions stay as they were.
 */
#include "report/genexpand.hpp"

#include <cctype>

#include "report/genstate.hpp"

namespace mvx::report {

void string_to_lower(std::string& text) {
    // The cast keeps bytes above 127, such as the markers 221 to 223, within the range tolower
    // accepts.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void string_to_upper(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void restore_escaped_chars(std::string& text) {
    if (gen().escape_restore) restore_markers(text);
}

void restore_markers(std::string& text) {
    for (char& c : text) {
        if (c == kMarkHash)
            c = '#';
        else if (c == kMarkAmpersand)
            c = '&';
        else if (c == kMarkDollar)
            c = '$';
    }
}

}  // namespace mvx::report
