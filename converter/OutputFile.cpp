#include "converter/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "data/OutputTarget.h"
#include "data/WholeFile.h"

namespace converter {
namespace {

namespace fs = std::filesystem;

std::string SystemError(int error) {
    return std::strerror(error);
}

// The temporary file being written, for the signal handler to remove. Fixed storage: a handler
// may not allocate.
char gPartialPath[PATH_MAX + 32];
volatile std::sig_atomic_t gPartialExists = 0;

extern "C" void RemovePartialAndDie(int signal) {
    if (gPartialExists != 0) {
        ::unlink(gPartialPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Removes the temporary file if a signal ends the program while it exists; a file too large
// for the process's limit becomes a failed write (EFBIG) instead of a killed process.
class PartialFileGuard {
  public:
    explicit PartialFileGuard(const std::string& pattern) {
        std::snprintf(gPartialPath, sizeof gPartialPath, "%s", pattern.c_str());
        for (const int signal : kSignals) {
            std::signal(signal, RemovePartialAndDie);
        }
        std::signal(SIGXFSZ, SIG_IGN);
    }
    PartialFileGuard(const PartialFileGuard&) = delete;
    PartialFileGuard& operator=(const PartialFileGuard&) = delete;
    ~PartialFileGuard() {
        for (const int signal : kSignals) {
            std::signal(signal, SIG_DFL);
        }
        std::signal(SIGXFSZ, SIG_DFL);
        gPartialExists = 0;
    }

    // mkstemp in place, with the signals held off so that a handler never sees the name
    // without its file or the file without its name.
    int Create() {
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &before);
        const int fd = ::mkstemp(gPartialPath);
        gPartialExists = fd >= 0 ? 1 : 0;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return fd;
    }
    const char* Path() const { return gPartialPath; }
    void Forget() { gPartialExists = 0; }

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
};

mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> RefuseOutput(const std::string& source,
                                        const std::vector<std::string>& datasetFiles,
                                        const std::string& output) {
    std::vector<data::KeptFile> kept{{source, "the source raster itself"}};
    for (const std::string& file : datasetFiles) {
        kept.push_back({file, "a file of the source raster's dataset"});
    }
    return data::RefuseOutput(output, kept);
}

std::optional<std::string> WriteAtomically(const std::string& output, const std::string& text) {
    const std::string target = data::FollowLinks(output);
    struct stat existing {};
    const mode_t mode =
        ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : ModeForNewFile();
    fs::path folder = fs::path(target).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // A short name of its own: the output's name plus a suffix could pass the system's limit.
    PartialFileGuard partial((folder / ".grid-XXXXXX").string());
    const int fd = partial.Create();
    if (fd < 0) {
        return SystemError(errno);
    }
    std::optional<std::string> failure;
    if (const int error = data::WriteSyncAndClose(fd, text, mode); error != 0) {
        failure = SystemError(error);
    }
    if (!failure && ::rename(partial.Path(), target.c_str()) != 0) {
        failure = SystemError(errno);
    }
    if (failure) {
        ::unlink(partial.Path());
    }
    partial.Forget();
    return failure;
}

}  // namespace converter
