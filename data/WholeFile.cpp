/*
 * Writes files whole. Stage creates a hidden file with a random name in the target's folder, then
 * writes, chmods, fsyncs and closes it. Commit renames that file over the target. A StagedFile
 * that is never committed unlinks the file when it is destroyed. Failures come back as errno
 * values, which WriteErrorText puts into words.
 */
#include "data/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace data {
namespace {

int WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes is taken as EIO, so a file that accepts nothing ends the loop instead
        // of spinning.
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// A new file of a short name of its own in `folder` (the target's name plus a suffix could
// pass the system's limit), made with the umask's mode as any new file is.
int CreatePartial(const std::filesystem::path& folder, std::string& partial) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".partial-";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        partial = (folder / name).string();
        const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes an existing name fail with EEXIST instead of opening it. Only that error
        // draws a new name; any other returns at once with open's errno.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int WriteSyncAndClose(int fd, std::string_view bytes, mode_t mode) {
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, mode) != 0) {
        error = errno;
    }
    // A file system that writes its cache out late says only here that the disk is full.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // close runs even after an earlier failure, but its error is reported only when no step before
    // it failed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

std::string WriteErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return "no space left on the device";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file would be larger than this process may write";
        case EROFS:
            return "the file system is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        default: {
            std::string text = std::strerror(error);
            // strerror's wording starts with a capital; lowering it lets the text follow a colon
            // in a message, so "No such device" becomes "no such device".
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
                text[0] = static_cast<char>(text[0] - 'A' + 'a');
            }
            return text;
        }
    }
}

int StagedFile::Stage(const std::string& target, std::string_view bytes,
                      std::optional<StagedFile>& staged) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(target).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    std::string partial;
    const int fd = CreatePartial(folder, partial);
    if (fd < 0) {
        return errno;
    }
    // A new file keeps the mode the umask gave it; a replaced one keeps its own.
    struct stat created {};
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits. A new file's mode is
    // read back from the created file: with a umask of 022, 0666 becomes 0644.
    const mode_t mode = replaces ? existing.st_mode & 07777
                                 : (::fstat(fd, &created) == 0 ? created.st_mode & 07777 : 0644);
    if (const int error = WriteSyncAndClose(fd, bytes, mode); error != 0) {
        ::unlink(partial.c_str());
        return error;
    }
    staged.emplace(StagedFile(target, std::move(partial)));
    return 0;
}

StagedFile::StagedFile(std::string target, std::string partial)
    : target_(std::move(target)), partial_(std::move(partial)) {}

// Emptying the source's partial_ keeps its destructor from unlinking the file this object now
// owns.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), partial_(std::exchange(other.partial_, {})) {}

StagedFile::~StagedFile() {
    if (!partial_.empty()) {
        ::unlink(partial_.c_str());
    }
}

int StagedFile::Commit() {
    if (::rename(partial_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    // Cleared so the destructor does not unlink the old path after the rename. A failed rename
    // leaves partial_ set, so the destructor removes the file.
    partial_.clear();
    return 0;
}

}  // namespace data
