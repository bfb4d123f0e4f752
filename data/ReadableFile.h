#pragma once

// The rules for a local file that a program of this system reads: the viewer's grid reader and
// its classifier, and the converter's source. Decided from what the system says of the file,
// before a single byte is read.

#include <sys/stat.h>
#include <sys/vfs.h>

#include <optional>
#include <string>

namespace data {

// Why the file that `status` and `filesystem` describe may not be read, or nothing. Refused: a
// folder, anything that is not a regular file (a pipe, a device, a socket), a file of the
// kernel's own file systems (procfs, sysfs and their kin, whose "files" report a size of 0 and
// whose reads can consume what they show, as /proc/kmsg's do), and a file whose size is 0.
std::optional<std::string> RefuseToRead(const struct stat& status, const struct statfs& filesystem);

// The same rules for an open file.
std::optional<std::string> RefuseToReadOpenFile(int fd);

}  // namespace data
