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

// What a file is to the Open command: a grid file (its first byte past whitespace is a digit
// or a sign, or it holds nothing but whitespace as far as looked), something else (a raster for
// the converter to try), or a file that cannot be opened, which the reader reports itself.
enum class FileKind { GridText, Other, CannotOpen };

// Looks at no more than the first 64 KiB, and never waits: a pipe or a device is CannotOpen.
FileKind ClassifyFile(const std::string& path);

}  // namespace data
