// The number formatter of format code 99: a value in the fewest characters
// that show it exactly, or as many of its leading digits as fit.
#pragma once

#include <string>

namespace hostsim {

// x right-aligned in a field of `width` characters (1 to 32), a minus sign
// counting toward the width. Plain notation ("3", "0.375", "0.00001") with
// the fewest digits that read back as x whenever that fits; otherwise the
// form that shows the most significant digits of x rounded, plain notation
// winning a tie ("0.6666666667", "1.797693E308", "-1E31"). The MissingValue
// (any double whose exponent bits are all ones) is "."; a value that fits no
// form is asterisks.
std::string formatBest(double x, int width);

}  // namespace hostsim
