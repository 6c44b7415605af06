#include "pattern_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "reference/reference_tables.h"

namespace quavik {
namespace {

// The set's type names, in the order of kPatternTypes, separated by spaces.
std::string type_names(PatternSet set) {
    std::string names;
    for (std::size_t i = 0; i < kPatternTypes.size(); ++i) {
        if (has_pattern(set, static_cast<int>(i))) {
            names += (names.empty() ? "" : " ") + std::string(kPatternTypes[i]);
        }
    }
    return names;
}

TEST(ClassifyNumberPatterns, TheTailHasEveryTypeWhoseShapeItMatches) {
    struct Row {
        const char* name;
        std::string_view number;
        std::string_view types;  // in the order of kPatternTypes; "" for none
    };
    const Row rows[] = {
        // Each type on its own.
        {"AA", "13812345688", "AA"},
        {"AAA", "13812347888", "AAA AA"},
        {"ABC", "13812347456", "ABC"},
        {"ABAB", "13812343535", "ABAB"},
        // The documented overlaps: a longer shape brings the shorter ones it contains.
        {"AAAAA", "13812388888", "AAAAA AAAA AAA AA"},
        {"six equal digits", "13812888888", "AAAAA AAAA AAA AA"},
        {"AAAA", "13812301111", "AAAA AAA AA"},
        {"ABCDE", "13812312345", "ABC ABCD ABCDE"},
        {"ABCD", "13812371234", "ABC ABCD"},
        {"AABB", "13812341122", "AA AABB"},
        {"AAA after another digit", "13812340111", "AAA AA"},
        {"1222 is AAA, not AABB", "13812341222", "AAA AA"},
        // AABB and ABAB need A != B.
        {"1111 is no AABB or ABAB", "13812371111", "AAAA AAA AA"},
        {"ABAB with a zero", "13812349090", "ABAB"},
        {"ABBA is none", "13812341221", ""},
        // Runs: ascending by one only, and 0 does not follow 9.
        {"0123", "13812340123", "ABC ABCD"},
        {"01234", "13812301234", "ABC ABCD ABCDE"},
        {"56789", "13812356789", "ABC ABCD ABCDE"},
        {"a run after a break", "13812347123", "ABC"},
        {"descending", "13812344321", ""},
        {"9 then 0", "13812347890", ""},
        {"step of two", "13812340246", ""},
        // Only the tail counts.
        {"pattern in the middle", "13888881234", "ABC ABCD"},
        {"nothing at the end", "13888888812", ""},
        // Not a number, or too short for a shape.
        {"empty", "", ""},
        {"one digit", "8", ""},
        {"two digits", "88", "AA"},
        {"letters", "1381234888A", ""},
        {"space", "13812 88888", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(type_names(classify_number_patterns(row.number)), row.types);
    }
}

TEST(PatternTypeIndex, NamesTheTypesOfTheReferenceTextOnly) {
    for (std::size_t i = 0; i < kPatternTypes.size(); ++i) {
        EXPECT_EQ(pattern_type_index(kPatternTypes[i]), static_cast<int>(i));
    }
    for (std::string_view other : {"", "aaaa", "AAAAAA", "ABCDEF", "AB"}) {
        EXPECT_EQ(pattern_type_index(other), -1) << other;
    }
    EXPECT_FALSE(has_pattern(0xFFFF, -1));
}

}  // namespace
}  // namespace quavik
