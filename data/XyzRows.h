#pragma once

#include <string_view>

namespace data {

// Whether the start of a file of whole numbers is laid out as the points of an XYZ raster
// rather than as a grid file. XYZ points come one to a line, "x y elevation", in runs: along a
// run one coordinate is held and the other steps by the raster's cell size. So it takes every
// line (blank ones aside) to hold exactly three numbers, and one of the first two columns to be
// held from a line to the next at least as often as it changes, the other stepping every time
// it is held by one and the same amount, never 0.
//
// A grid file three values to a line does not look so: neighbouring elevations equal in one
// column and a constant, nonzero rise in another, line after line, do not happen on real ground
// (flat ground holds both columns, a slope moves both). The sample's lines hold 563 values.
//
// `complete` says whether `start` is the whole file; otherwise its last line may have been cut
// and is left out.
bool LooksLikeXyzRows(std::string_view start, bool complete);

}  // namespace data
