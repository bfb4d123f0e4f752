#pragma once

// Files written whole or not at all. A write that fails on a full disk may fail at the very
// last bytes, or only when the system writes its cache out: every byte is written without a
// buffer of our own, flushed to the disk, and only then renamed over what stood there.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace data {

// Writes all of `bytes` to `fd`, gives the file `mode`, flushes it to the disk and closes it
// (always, also on failure). Returns 0, or the errno of the first step that failed.
int WriteSyncAndClose(int fd, std::string_view bytes, mode_t mode);

// What a failed write's errno means, in words a message can end with ("no space left on the
// device").
std::string WriteErrorText(int error);

// `bytes` written whole into a new file beside `target`, not yet in its place: the file at
// `target` stays as it was until Commit renames the new one over it. Dropped without Commit,
// the new file is removed. `target` is the file to replace itself (links already followed).
class StagedFile {
  public:
    // Writes the file; its errno when that fails (nothing is then left behind).
    static int Stage(const std::string& target, std::string_view bytes,
                     std::optional<StagedFile>& staged);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Puts the file in its place. Returns 0, or the errno of the rename (the file is then
    // removed and the target kept).
    int Commit();
    const std::string& Target() const { return target_; }

  private:
    StagedFile(std::string target, std::string partial);

    std::string target_;
    std::string partial_;  // empty once committed or moved from
};

}  // namespace data
