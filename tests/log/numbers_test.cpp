/*
 * Tests text-to-number parsing. whole_number takes only text that is wholly a number in the given
 * base: a sign only in base 10, and no spaces, prefixes, points or exponents. A value past 64 bits
 * is clamped to the nearer end. whole_number_in adds inclusive bounds on top of it, and
 * decimal_number_in reads plain decimals within bounds.
 */
#include "log/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace vorblix {
namespace {

constexpr std::optional<int64_t> none = std::nullopt;

TEST(WholeNumber, ReadsOnlyTextThatIsTheWholeNumber) {
    struct Case {
        std::string text;
        int base;
        std::optional<int64_t> value;
    };
    // In base 16 a sign is refused as well, and "0x" is refused in both bases because the x is not
    // a digit.
    const Case cases[] = {
        {"0", 10, 0},
        {"600", 10, 600},
        {"+7", 10, 7},
        {"-5", 10, -5},
        {"007", 10, 7},
        {"", 10, none},
        {"-", 10, none},
        {"abc", 10, none},
        {"30x", 10, none},
        {"1e3", 10, none},
        {" 5", 10, none},
        {"5 ", 10, none},
        {"1.0", 10, none},
        {"0x10", 10, none},
        {"--5", 10, none},
        // Beyond 64 bits: the nearer end, for the range check to refuse.
        {"9223372036854775807", 10, INT64_MAX},
        {"99999999999999999999999", 10, INT64_MAX},
        {"-9223372036854775808", 10, INT64_MIN},
        {"-99999999999999999999999", 10, INT64_MIN},
        {"C9", 16, 0xC9},
        {"ff", 16, 0xFF},
        {"0FE", 16, 0xFE},
        {"ZZ", 16, none},
        {"-1", 16, none},
        {"+1", 16, none},
        {"0x1F", 16, none},
        {"FFFFFFFFFFFFFFFFFFFF", 16, INT64_MAX},
        {"", 16, none},
    };
    for (const Case& c : cases) EXPECT_EQ(files::whole_number(c.text, c.base), c.value) << '"' << c.text << '"';
}

TEST(WholeNumber, RangesAndDecimals) {
    EXPECT_EQ(files::whole_number_in("1", 1, 10), 1);
    EXPECT_EQ(files::whole_number_in("10", 1, 10), 10);
    EXPECT_EQ(files::whole_number_in("0", 1, 10), none);
    EXPECT_EQ(files::whole_number_in("11", 1, 10), none);
    // The overlong text clamps to INT64_MAX and then fails the bound of 10, so an overflow yields
    // no value rather than a wrapped one.
    EXPECT_EQ(files::whole_number_in("99999999999999999999", 1, 10), none);
    EXPECT_EQ(files::whole_number_in("FF", 0, 0xFF, 16), 0xFF);
    // Read in base 16, "100" is 256, just past 0xFF.
    EXPECT_EQ(files::whole_number_in("100", 0, 0xFF, 16), none);

    struct Case {
        std::string text;
        std::optional<double> value;  // within -10..10
    };
    // A point with a digit on only one side is accepted, and both ends are inclusive (10 is
    // taken); 10.5 and -11 fall outside, and exponents, nan, inf, commas and spaces are refused.
    const Case cases[] = {
        {"2.25", 2.25}, {"-1.5", -1.5}, {"+3", 3.0}, {".5", 0.5}, {"5.", 5.0}, {"10", 10.0}, {"0", 0.0},
        {"10.5", std::nullopt}, {"-11", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e0", std::nullopt}, {"0x1", std::nullopt}, {"1.2.3", std::nullopt}, {".", std::nullopt},
        {"", std::nullopt}, {"2,5", std::nullopt}, {" 1", std::nullopt}, {"1s", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(files::decimal_number_in(c.text, -10.0, 10.0), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vorblix
