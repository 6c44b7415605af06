#include "pattern_classifier.h"

#include "reference/reference_tables.h"

namespace quavik {

namespace {

// Whether the letters of `type` stand for consecutive ascending digits rather than for equal
// and different ones: the runs are the types whose letters are all different.
bool is_run(std::string_view type) {
    for (std::size_t i = 1; i < type.size(); ++i) {
        if (type[i] != type[i - 1] + 1) {
            return false;
        }
    }
    return type.size() > 1;
}

bool matches_shape(std::string_view tail, std::string_view shape) {
    if (is_run(shape)) {
        for (std::size_t i = 1; i < tail.size(); ++i) {
            if (tail[i] != tail[i - 1] + 1) {
                return false;
            }
        }
        return true;
    }
    // Equal letters <=> equal digits.
    for (std::size_t i = 0; i < tail.size(); ++i) {
        for (std::size_t j = i + 1; j < tail.size(); ++j) {
            if ((shape[i] == shape[j]) != (tail[i] == tail[j])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int pattern_type_index(std::string_view type) {
    for (std::size_t i = 0; i < kPatternTypes.size(); ++i) {
        if (kPatternTypes[i] == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

PatternSet classify_number_patterns(std::string_view number) {
    for (char c : number) {
        if (c < '0' || c > '9') {
            return 0;
        }
    }
    PatternSet set = 0;
    for (std::size_t i = 0; i < kPatternTypes.size(); ++i) {
        const std::string_view shape = kPatternTypes[i];
        if (number.size() >= shape.size() &&
            matches_shape(number.substr(number.size() - shape.size()), shape)) {
            set = static_cast<PatternSet>(set | 1u << i);
        }
    }
    return set;
}

}  // namespace quavik
