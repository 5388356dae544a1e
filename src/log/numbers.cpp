#include "log/numbers.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace vorblix::files {
namespace {

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Skips an optional sign at the front of text; true when it was a minus.
bool take_sign(std::string_view& text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    const bool minus = text[0] == '-';
    text.remove_prefix(1);
    return minus;
}

}  // namespace

std::optional<int64_t> whole_number(std::string_view text, int base) {
    const bool minus = base == 10 && take_sign(text);
    if (text.empty()) return std::nullopt;
    // The magnitude saturates just past the largest int64, so that any
    // number of digits reads without overflow.
    constexpr uint64_t cap = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    uint64_t magnitude = 0;
    for (const char c : text) {
        const int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        if (magnitude < cap) magnitude = magnitude * uint64_t(base) + uint64_t(d);
        if (magnitude > cap) magnitude = cap;
    }
    if (minus) return magnitude == cap ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return magnitude >= cap ? std::numeric_limits<int64_t>::max() : int64_t(magnitude);
}

std::optional<int64_t> whole_number_in(std::string_view text, int64_t lo, int64_t hi, int base) {
    const std::optional<int64_t> value = whole_number(text, base);
    if (!value || *value < lo || *value > hi) return std::nullopt;
    return value;
}

std::optional<double> decimal_number_in(std::string_view text, double lo, double hi) {
    std::string_view rest = text;
    take_sign(rest);
    int digits = 0, points = 0;
    for (const char c : rest) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && points == 0) ++points;
        else return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    // The text is now plain decimal, which strtod reads whole (the program
    // keeps the C locale, so '.' is the decimal point).
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!(value >= lo && value <= hi)) return std::nullopt;
    return value;
}

}  // namespace vorblix::files
