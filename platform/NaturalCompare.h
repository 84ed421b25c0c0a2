// The natural ("logical") order of names and relative paths.
#pragma once

#include <string_view>

/// Compares two names or relative paths in natural order: the letters A-Z without regard to case,
/// runs of decimal digits by their numeric value (leading zeros ignored), "/" before every other
/// character, and every other byte by its value (which for UTF-8 is code-point order).
/// Returns a negative number, 0 or a positive number.
int NaturalCompare(std::string_view a, std::string_view b);

/// Strict-weak-order adaptor for ordered containers and stable sorts.
struct NaturalLess {
    bool operator()(std::string_view a, std::string_view b) const {
        return NaturalCompare(a, b) < 0;
    }
};
