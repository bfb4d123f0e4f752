#pragma once

#include <optional>
#include <string>
#include <vector>

namespace converter {

// Where the kernel cannot bound the child's files (no Landlock), GDAL's own file access is
// bounded instead: every local file that GDAL opens, lists or looks at goes through one
// handler, whatever name led there (a plain name, or the archive or file behind /vsizip/,
// /vsitar/, /vsisubfile/, /vsisparse/, /vsigzip/ at any depth of nesting). A file outside
// `folders` and the system's folders, links resolved, is neither read nor listed (its status
// is told, as Landlock tells it), and nothing is written.
// Code that bypasses GDAL's files (a library with its own reads) is not bounded by this.
void BoundGdalFilesTo(const std::vector<std::string>& folders);

// The first local file refused since the bound was put in place, if any.
std::optional<std::string> FirstFileRefused();

}  // namespace converter
