#pragma once
// The strict number reader of everything a user types: command-line values,
// replay files and the test script lists. A number reads only when the whole
// text is the number, so that "30x", "1e3" or "abc" is refused instead of
// being taken for 30, 1 or 0.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorblix::files {

// A whole number: in base 10 an optional sign and at least one digit, in
// base 16 hexadecimal digits only (no sign, no "0x"); nothing before or
// after. A number beyond the 64-bit range gives the nearer end of it, so
// that a caller's range check refuses it. Nothing when the text is not one.
std::optional<int64_t> whole_number(std::string_view text, int base = 10);

// whole_number, and only when it lies in lo..hi.
std::optional<int64_t> whole_number_in(std::string_view text, int64_t lo, int64_t hi, int base = 10);

// A decimal number: an optional sign, digits, and a fraction after a '.'
// (at least one digit in all; no exponent, "inf" or "nan"). Nothing when the
// text is not one or the number lies outside lo..hi.
std::optional<double> decimal_number_in(std::string_view text, double lo, double hi);

}  // namespace vorblix::files
