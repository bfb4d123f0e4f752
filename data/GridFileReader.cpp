#include "data/GridFileReader.h"

#include "data/NumberScanner.h"
#include "data/ReadableFile.h"
#include "data/XyzRows.h"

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
// device may answer a blocking open in its own time. Only a regular file with something in it
// is a grid file (RefuseToRead): anything else is refused once it is open, before anything is
// read. The reads do not wait either: a file whose read blocks fails with EAGAIN, which is told
// as a read that failed; an ordinary file never answers so.
int OpenForReading(const std::string& path, std::string& reason) {
    // The system ends a name at NUL: a name holding one (a dropped URL with %00) would open
    // another file.
    if (path.find('\0') != std::string::npos) {
        reason = "the name holds a NUL byte";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (auto refused = RefuseToReadOpenFile(fd)) {
        reason = std::move(*refused);
        ::close(fd);
        return -1;
    }
    return fd;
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

// Reads one column (or the part of it still to be read), bottom row first. Returns false once a
// read has failed: the failed cell keeps a saturated value or becomes 0, and the cells above it
// become 0.
bool ReadColumn(NumberScanner& scanner, std::span<std::int32_t> column, ReadReport& report) {
    for (int y = static_cast<int>(column.size()) - 1; (y = scanner.NextRun(column, y)) >= 0; --y) {
        const NumberScanner::Result result = scanner.Next(column[static_cast<std::size_t>(y)]);
        if (result != NumberScanner::Result::Value) {
            const bool saturated = result == NumberScanner::Result::OutOfRange;
            std::fill(column.begin(), column.begin() + y + (saturated ? 0 : 1), 0);
            report.valuesRead += static_cast<std::int64_t>(column.size()) - 1 - y;
            RecordFailure(report, scanner, result);
            return false;
        }
    }
    report.valuesRead += static_cast<std::int64_t>(column.size());  // once: the report is memory
    return true;
}

// Follows the whole numbers and whitespace of a file's start, byte by byte: whether anything
// else came (a decimal point, a letter, a sign without digits after it).
class WholeNumbersOnly {
  public:
    bool Take(std::span<const char> bytes) {
        for (const char c : bytes) {
            if (NumberScanner::IsWhitespace(c)) {
                if (state_ == State::Sign) {
                    return false;
                }
                state_ = State::Between;
            } else if (c >= '0' && c <= '9') {
                state_ = State::Digits;
            } else if ((c == '-' || c == '+') && state_ == State::Between) {
                state_ = State::Sign;
            } else {
                return false;
            }
        }
        return true;
    }
    // At the end of the file a sign waits for digits that never come.
    bool TakeEnd() const { return state_ != State::Sign; }

  private:
    enum class State { Between, Sign, Digits };
    State state_ = State::Between;
};

// The file's first kClassifiedBytes, or fewer when it ends sooner (`complete`) or when they
// hold anything but whole numbers and whitespace (`wholeNumbers` false).
struct FileStart {
    std::string bytes;
    bool complete = false;
    bool wholeNumbers = true;
};

// Reads the start; false at a read that fails, which the reader tells.
bool ReadStart(int fd, FileStart& start) {
    WholeNumbersOnly follower;
    char chunk[4096];
    while (start.bytes.size() < kClassifiedBytes) {
        const ssize_t n =
            ::read(fd, chunk, std::min(sizeof chunk, kClassifiedBytes - start.bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            start.complete = true;
            start.wholeNumbers = follower.TakeEnd();
            return true;
        }
        if (!follower.Take({chunk, static_cast<std::size_t>(n)})) {
            start.wholeNumbers = false;
            return true;
        }
        start.bytes.append(chunk, static_cast<std::size_t>(n));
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
    FileStart start;
    start.bytes.reserve(kClassifiedBytes);
    if (!ReadStart(file.Get(), start)) {
        return FileKind::GridText;  // a read that fails: the reader tells it
    }
    const bool grid = start.wholeNumbers && !LooksLikeXyzRows(start.bytes, start.complete);
    return grid ? FileKind::GridText : FileKind::Other;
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
    // The first value decides whether the grid is touched at all: a file without a single
    // number in front (a text, a picture) leaves the grid held as it was.
    std::int32_t first = 0;
    const NumberScanner::Result firstResult = scanner.Next(first);
    if (firstResult != NumberScanner::Result::Value &&
        firstResult != NumberScanner::Result::OutOfRange) {
        RecordFailure(report, scanner, firstResult);
        return report;
    }
    const std::span<std::int32_t, GridCellCount> cells = state.ElevationGrid.Overwrite();
    cells[static_cast<std::size_t>(CellIndex(0, GridRows - 1))] = first;
    bool reading = firstResult == NumberScanner::Result::Value;
    if (reading) {
        ++report.valuesRead;
    } else {
        RecordFailure(report, scanner, firstResult);
    }
    for (int x = 0; x < GridColumns; ++x) {
        const auto column = cells.subspan(static_cast<std::size_t>(CellIndex(x, 0)), GridRows);
        // The first column's bottom cell holds the first value already.
        const auto rest = x == 0 ? column.first(GridRows - 1) : column;
        if (reading) {
            reading = ReadColumn(scanner, rest, report);
        } else {
            std::fill(rest.begin(), rest.end(), 0);
        }
        progress.SetPosition(x);
    }
    return report;
}

}  // namespace data
