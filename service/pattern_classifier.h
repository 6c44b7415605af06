#pragma once
// The pattern types of a mobile number, as the number-search service sorts its numbers.
//
// A number's types are decided by its last digits alone. Each type's shape is its own name:
// equal letters stand for equal digits, different letters for different digits, so AABB and
// ABAB need A != B (1111 is no AABB and 1212 is an ABAB, 1111 no ABAB). In the runs ABC, ABCD
// and ABCDE every digit is one more than the digit before it: ascending only, and 0 does not
// follow 9 (0123 is an ABCD, 7890 and 4321 are no runs).
//
// A number has every type whose shape its tail matches, each shape laid over as many of the
// last digits as it has letters. So ...11111 is AAAAA, AAAA, AAA and AA; ...1111 is AAAA, AAA
// and AA; ...12345 is ABCDE, ABCD and ABC; ...1122 is AABB and AA; ...0111 is AAA and AA;
// ...1212 is ABAB alone. The service's page for a type lists every number of that type, so a
// number stands on the page of each type it has.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quavik {

// A set of pattern types: bit i stands for kPatternTypes[i].
using PatternSet = std::uint16_t;

// The index of `type` in kPatternTypes, or -1 when it is none of them.
int pattern_type_index(std::string_view type);

constexpr bool has_pattern(PatternSet set, int type_index) {
    return type_index >= 0 && (set >> type_index & 1u) != 0;
}

// `number` is a string of decimal digits; anything else (or a string too short for any shape)
// has no type.
PatternSet classify_number_patterns(std::string_view number);

}  // namespace quavik
