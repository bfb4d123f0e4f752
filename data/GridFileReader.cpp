#include "data/GridFileReader.h"

#include "data/NumberScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

namespace data {
namespace {

std::string SystemError(int error) {
    return std::strerror(error);
}

// Owns the file descriptor.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

// Opens the file for reading; on failure returns -1 and sets `reason`. The open never waits:
// a named pipe without a writer would otherwise block the window's thread in open(), and a
// device may answer a blocking open in its own time. Only a regular file is a grid file; a
// directory, pipe, device or socket is refused once it is open, before anything is read. The
// reads do not wait either: a "regular" file whose read blocks (/proc/kmsg) fails with EAGAIN,
// which is told as a read that failed; an ordinary file never answers so.
int OpenForReading(const std::string& path, std::string& reason) {
    // The system ends a name at NUL: a name holding one (a dropped URL with %00) would open
    // another file.
    if (path.find('\0') != std::string::npos) {
        reason = "the name holds a NUL byte";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = SystemError(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = SystemError(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = SystemError(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

ReadReport::Outcome OutcomeOf(NumberScanner::Result result) {
    switch (result) {
        case NumberScanner::Result::EndOfFile:
            return ReadReport::Outcome::EndOfFile;
        case NumberScanner::Result::NotANumber:
            return ReadReport::Outcome::NotANumber;
        case NumberScanner::Result::OutOfRange:
            return ReadReport::Outcome::OutOfRange;
        case NumberScanner::Result::ReadError:
            return ReadReport::Outcome::ReadError;
        case NumberScanner::Result::Value:
            break;
    }
    return ReadReport::Outcome::Complete;
}

void RecordFailure(ReadReport& report, NumberScanner& scanner, NumberScanner::Result result) {
    report.outcome = OutcomeOf(result);
    report.line = scanner.Line();
    report.column = scanner.TokenColumn();
    if (result == NumberScanner::Result::NotANumber ||
        result == NumberScanner::Result::OutOfRange) {
        report.text = scanner.Quote();
    }
    if (result == NumberScanner::Result::ReadError) {
        report.reason = scanner.SystemReason();
    }
}

// Reads one column, bottom row first. Returns false once a read has failed: the failed cell
// keeps a saturated value or becomes 0, and the cells above it become 0.
bool ReadColumn(NumberScanner& scanner, std::span<std::int32_t> column, ReadReport& report) {
    for (int y = GridRows - 1; y >= 0; --y) {
        std::int32_t value = 0;
        const NumberScanner::Result result = scanner.Next(value);
        if (result != NumberScanner::Result::Value) {
            column[static_cast<std::size_t>(y)] =
                result == NumberScanner::Result::OutOfRange ? value : 0;
            std::fill(column.begin(), column.begin() + y, 0);
            RecordFailure(report, scanner, result);
            return false;
        }
        column[static_cast<std::size_t>(y)] = value;
        ++report.valuesRead;
    }
    return true;
}

}  // namespace

FileKind ClassifyFile(const std::string& path) {
    std::string reason;
    FileHandle file(OpenForReading(path, reason));
    if (file.Get() < 0) {
        return FileKind::CannotOpen;
    }
    constexpr std::size_t kLookedAt = 64 * 1024;
    char bytes[4096];
    for (std::size_t seen = 0; seen < kLookedAt;) {
        const ssize_t n = ::read(file.Get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // only whitespace, or a read that fails: the reader tells which
        }
        const char* end = bytes + n;
        const char* first =
            std::find_if_not(static_cast<const char*>(bytes), end, NumberScanner::IsWhitespace);
        if (first != end) {
            const bool number = (*first >= '0' && *first <= '9') || *first == '-' || *first == '+';
            return number ? FileKind::GridText : FileKind::Other;
        }
        seen += static_cast<std::size_t>(n);
    }
    return FileKind::GridText;
}

ReadReport ReadElevationGridFile(const std::string& path, ElevationState& state,
                                 platform::ProgressBar& progress) {
    ReadReport report;
    FileHandle file(OpenForReading(path, report.reason));
    if (file.Get() < 0) {
        report.outcome = ReadReport::Outcome::CannotOpen;
        return report;
    }
    NumberScanner scanner(file.Get());
    const std::span<std::int32_t, GridCellCount> cells = state.ElevationGrid.Overwrite();
    bool reading = true;
    for (int x = 0; x < GridColumns; ++x) {
        const auto column = cells.subspan(static_cast<std::size_t>(CellIndex(x, 0)), GridRows);
        if (reading) {
            reading = ReadColumn(scanner, column, report);
        } else {
            std::fill(column.begin(), column.end(), 0);
        }
        progress.SetPosition(x);
    }
    return report;
}

}  // namespace data
