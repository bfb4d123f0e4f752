#pragma once

#include <optional>
#include <string>
#include <vector>

namespace converter {

// Why `output` may not be written for `source`, or nothing: the rules of data::RefuseOutput,
// with the source itself and the other files of its dataset (`datasetFiles`, as GDAL lists
// them: a header, a projection file, a virtual raster's tiles) kept.
std::optional<std::string> RefuseOutput(const std::string& source,
                                        const std::vector<std::string>& datasetFiles,
                                        const std::string& output);

// Writes `text` to a short-named file in the output's folder and renames it onto the output,
// so a reader never sees half a grid. A symbolic link at `output` is followed: the file it
// names is replaced and the link stays. An existing file keeps its mode; a new one follows the
// umask. The temporary file is removed on failure and on SIGINT, SIGTERM or SIGHUP; a file too
// large for the process's limit fails with EFBIG instead of killing it. Returns the reason of a
// failure, or nothing.
std::optional<std::string> WriteAtomically(const std::string& output, const std::string& text);

}  // namespace converter
