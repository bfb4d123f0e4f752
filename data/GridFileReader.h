#pragma once

#include <string>

#include "data/ElevationState.h"
#include "data/ReadReport.h"
#include "platform/WindowOperations.h"

namespace data {

// Fills the whole grid from a grid file: 492 x 563 whole numbers separated by whitespace,
// column by column from the left, each column from its bottom row up. Moves the progress bar
// to x after each column x.
//
// A file that cannot be opened leaves the grid untouched. A read that fails (end of file, a
// token that is not a whole number, a number beyond 32 bits) stops reading for good: the cells
// read keep their values, an out-of-range value saturates into its cell, and every later cell
// becomes 0. The file is streamed and nothing after the last value needed is read.
ReadReport ReadElevationGridFile(const std::string& path, ElevationState& state,
                                 platform::ProgressBar& progress);

}  // namespace data
