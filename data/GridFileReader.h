#pragma once

#include <cstddef>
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

// What a file is to the Open command: a grid file (its first kClassifiedBytes hold nothing but
// whole numbers and whitespace, not laid out as XYZ points: LooksLikeXyzRows), something else
// (a raster for the converter to try: an XYZ text raster, of decimals or whole numbers, an
// ASCII grid's header), or a file that cannot be opened, which the reader reports itself.
enum class FileKind { GridText, Other, CannotOpen };
inline constexpr std::size_t kClassifiedBytes = 64 * 1024;

// Looks at no more than the first kClassifiedBytes, and never waits: a pipe or a device is
// CannotOpen, before anything is read.
FileKind ClassifyFile(const std::string& path);

}  // namespace data
