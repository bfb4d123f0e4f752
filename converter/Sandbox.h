#pragma once

#include <string>
#include <vector>

namespace converter {

// What the sandbox holds once entered: the bounds that could not be put in place, and whether
// the kernel itself bounds the child's files (Landlock).
struct SandboxState {
    std::vector<std::string> gaps;
    bool kernelBoundsFiles = false;
};

// The operating system's bounds on the viewer's child, taken before it opens anything that a
// raster names, so that they hold whatever GDAL parses:
// - it may read the source's folder trees (as named, and with links resolved) and the system's
//   own files (programs, libraries and their data under /usr), nothing else, and write nowhere
//   (Landlock, where the kernel has it);
// - it signals only itself, and reaches no abstract UNIX socket (Landlock's scopes, where the
//   kernel has them, and the seccomp rules below anyway);
// - it opens no socket of any kind, so no raster reaches a host or a local service, makes no
//   process and runs no program (seccomp, see kSeccompRules in Sandbox.cpp);
// - its memory is bounded (RLIMIT_AS), so a compressed bomb fails instead of filling the
//   machine.
// Irreversible for the process.
SandboxState EnterSandbox(const std::vector<std::string>& sourceFolders);

// The memory the child may map beyond what it has when it enters the sandbox.
inline constexpr long long SandboxMemoryBytes = 1024LL * 1024 * 1024;

// The system's folders that the child may read (and run from) besides the source's.
inline constexpr const char* SystemFolders[] = {"/usr", "/lib", "/lib64"};

// Whether `file` lies in the folder tree of `folder` (both absolute, without "." or "..").
bool InsideFolder(const std::string& file, const std::string& folder);

}  // namespace converter
