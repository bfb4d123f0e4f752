#include "converter/FolderBoundFiles.h"

#include <cpl_vsi_virtual.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "converter/Sandbox.h"

namespace converter {
namespace {

std::mutex refusedLock;
std::optional<std::string> firstRefused;

std::string Resolved(const char* name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return std::filesystem::weakly_canonical(absolute, error).lexically_normal().string();
}

// GDAL's handler of local files, with every name checked against the folders first.
class FolderBoundHandler final : public VSIFilesystemHandler {
  public:
    FolderBoundHandler(VSIFilesystemHandler* local, std::vector<std::string> folders)
        : local_(local), folders_(std::move(folders)) {}

    using VSIFilesystemHandler::Open;
    VSIVirtualHandle* Open(const char* name, const char* access, bool setError,
                           CSLConstList options) override {
        if (std::strpbrk(access, "wa+") != nullptr || !Readable(name)) {
            // Only a file that GDAL means to read is told: looking around is not.
            const std::lock_guard<std::mutex> lock(refusedLock);
            firstRefused = firstRefused.value_or(name);
            return Refused<VSIVirtualHandle*>(nullptr);
        }
        return local_->Open(name, access, setError, options);
    }
    // A file's existence and size are told anywhere, as under Landlock: so the dataset's list
    // of files names one outside the folder, and the child refuses the dataset by its name.
    int Stat(const char* name, VSIStatBufL* status, int flags) override {
        return local_->Stat(name, status, flags);
    }
    char** ReadDirEx(const char* name, int most) override {
        return Readable(name) ? local_->ReadDirEx(name, most) : Refused<char**>(nullptr);
    }
    char** SiblingFiles(const char* name) override {
        return Readable(name) ? local_->SiblingFiles(name) : Refused<char**>(nullptr);
    }
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override {
        return Readable(name) ? local_->OpenDir(name, depth, options) : Refused<VSIDIR*>(nullptr);
    }
    int Unlink(const char*) override { return Refused(-1); }
    int Rename(const char*, const char*) override { return Refused(-1); }
    int Mkdir(const char*, long) override { return Refused(-1); }
    int Rmdir(const char*) override { return Refused(-1); }
    int IsCaseSensitive(const char* name) override { return local_->IsCaseSensitive(name); }
    int SupportsSparseFiles(const char* name) override { return local_->SupportsSparseFiles(name); }

  private:
    bool Readable(const char* name) const {
        const std::string file = Resolved(name);
        return std::any_of(folders_.begin(), folders_.end(), [&](const std::string& folder) {
            return file == folder || InsideFolder(file, folder);
        });
    }
    template <class Result>
    static Result Refused(Result result) {
        errno = EACCES;
        return result;
    }

    std::unique_ptr<VSIFilesystemHandler> local_;
    std::vector<std::string> folders_;
};

}  // namespace

void BoundGdalFilesTo(const std::vector<std::string>& folders) {
    // The same folders as Landlock's rules: the source's, the system's, its own /proc entries.
    std::vector<std::string> readable;
    for (const std::string& folder : folders) {
        readable.push_back(Resolved(folder.c_str()));
    }
    for (const char* system : SystemFolders) {
        readable.push_back(Resolved(system));
    }
    readable.push_back(Resolved("/proc/self"));
    // The manager owns its default handler; this one owns the local handler it wraps.
    VSIFileManager::InstallHandler(
        "", new FolderBoundHandler(VSIFileManager::GetHandler("/"), std::move(readable)));
}

std::optional<std::string> FirstFileRefused() {
    const std::lock_guard<std::mutex> lock(refusedLock);
    return firstRefused;
}

}  // namespace converter
