// The number formatter of format code 99: a value in the fewest characters
// that show it exactly, or as many of its leading digits as fit.
#pragma once

#include <string>

namespace hostsim {

// x right-aligned in a field of `width` characters (1 to 32). Integers that
// fit are written as integers, fractions with a leading zero ("0.375");
// magnitudes below 1e-4, or whose integer part does not fit, in E notation
// ("1.5E-7", "1E11"); the MissingValue (any double whose exponent bits are
// all ones) as "."; a value that fits no form as asterisks.
std::string formatBest(double x, int width);

}  // namespace hostsim
