/*
 * Resolves an output name by following symbolic links one readlink at a time, so a dangling last
 * link still gives the name it points to. It refuses an output by what stat says of the file that
 * name reaches.
 */
#include "data/OutputTarget.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace data {

std::string FollowLinks(std::string path) {
    namespace fs = std::filesystem;
    constexpr int kMostLinks = 40;  // the kernel's own limit for one name
    for (int hop = 0; hop < kMostLinks; ++hop) {
        char target[PATH_MAX];
        // readlink adds no NUL, so the returned length bounds the text. It fails on a name that is
        // not a link or does not exist, and that ends the chain.
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) {
            return path;
        }
        const fs::path next(std::string(target, static_cast<std::size_t>(length)));
        // A relative target counts from the link's folder: a link a/b holding ../c leads to
        // a/../c.
        path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
    }
    return path;
}

std::optional<std::string> RefuseOutput(const std::string& output, std::span<const KeptFile> kept) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) {
        return std::nullopt;
    }
    for (const KeptFile& file : kept) {
        struct stat status {};
        // Kept files are checked before the file's kind, so a refusal for one of them names that
        // file rather than giving a generic reason.
        if (::stat(file.path.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
            status.st_ino == target.st_ino) {
            return "it is " + file.what;
        }
    }
    if (S_ISDIR(target.st_mode)) {
        return "cannot be written: " + std::string(std::strerror(EISDIR));
    }
    if (!S_ISREG(target.st_mode)) {
        return std::string("cannot be written: not a regular file");
    }
    if (::access(output.c_str(), W_OK) != 0) {
        return "cannot be written: " + std::string(std::strerror(errno));
    }
    return std::nullopt;
}

}  // namespace data
