#pragma once

// The rules for a file that a program of this system writes: the converter's grid file, the
// viewer's picture and world file. They live here, without Qt or GDAL, so that both follow the
// same rules.

#include <optional>
#include <span>
#include <string>

namespace data {

// The file a chain of symbolic links at `path` ends in, existing or not: writing goes there and
// the links stay. Gives up after as many links as the system itself follows.
std::string FollowLinks(std::string path);

// A file that an output may never replace, and what a message calls it ("the source raster
// itself").
struct KeptFile {
    std::string path;
    std::string what;
};

// Why `output` may not be written, or nothing. Refused: one of `kept` (the same device and
// inode, through any hard or symbolic link), something that is not a regular file (a device, a
// pipe, a folder, a link to any of them), and an existing file that `open` would not let us
// write. A name where nothing stands yet is left to the write, which tells the folder's faults.
std::optional<std::string> RefuseOutput(const std::string& output, std::span<const KeptFile> kept);

}  // namespace data
