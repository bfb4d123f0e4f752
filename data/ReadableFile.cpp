/*
 * Decides from the fstat and fstatfs results alone whether a file may be read. The checks run in
 * order, and the first one that matches gives the reason.
 */
#include "data/ReadableFile.h"

#include <linux/magic.h>

#include <cerrno>
#include <cstring>

namespace data {
namespace {

// File systems whose files the kernel makes up as they are read.
bool KernelFileSystem(const struct statfs& filesystem) {
    // f_type holds the file system's magic number, which is matched against the kernel's constants
    // from linux/magic.h.
    switch (filesystem.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> RefuseToRead(const struct stat& status,
                                        const struct statfs& filesystem) {
    if (S_ISDIR(status.st_mode)) {
        return std::string(std::strerror(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::string("not a regular file");
    }
    // Tested before the size, because these files report a size of 0 and would otherwise get the
    // vaguer "empty" reason.
    if (KernelFileSystem(filesystem)) {
        return std::string("a file the kernel makes up (under /proc or /sys), not a file of data");
    }
    if (status.st_size == 0) {
        return std::string("the file is empty");
    }
    return std::nullopt;
}

std::optional<std::string> RefuseToReadOpenFile(int fd) {
    struct stat status {};
    struct statfs filesystem {};
    // errno comes from whichever call failed; fstatfs runs only after fstat succeeds.
    if (::fstat(fd, &status) != 0 || ::fstatfs(fd, &filesystem) != 0) {
        return std::string(std::strerror(errno));
    }
    return RefuseToRead(status, filesystem);
}

}  // namespace data
