#pragma once

#include <string>
#include <vector>

namespace converter {

// The operating system's bounds on the viewer's child, taken before it opens anything that a
// raster names, so that they hold whatever GDAL parses:
// - it may read the source's folder trees (as named, and with links resolved) and the system's
//   own files (programs,
//   libraries and their data under /usr), nothing else, and write nowhere (Landlock, where the
//   kernel has it);
// - it opens no socket of any kind, so no raster reaches a host or a local service (seccomp);
// - its memory is bounded (RLIMIT_AS), so a compressed bomb fails instead of filling the
//   machine.
// Returns what could not be put in place (an old kernel without Landlock); the other bounds
// hold anyway. Irreversible for the process.
std::vector<std::string> EnterSandbox(const std::vector<std::string>& sourceFolders);

// The memory the child may map beyond what it has when it enters the sandbox.
inline constexpr long long SandboxMemoryBytes = 1024LL * 1024 * 1024;

// Whether `file` lies in the folder tree of `folder` (both absolute, without "." or "..").
bool InsideFolder(const std::string& file, const std::string& folder);

}  // namespace converter
