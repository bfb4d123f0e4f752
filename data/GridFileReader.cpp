#include "data/GridFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace data {
namespace {

// The byte classes of the file format. Exactly these six bytes are whitespace, whatever the
// locale says.
enum class ByteClass : std::uint8_t { Other, Blank, LineFeed, CarriageReturn, Digit, Sign };

constexpr std::array<ByteClass, 256> MakeByteClasses() {
    std::array<ByteClass, 256> classes{};
    for (const char c : {' ', '\t', '\v', '\f'}) {
        classes[static_cast<unsigned char>(c)] = ByteClass::Blank;
    }
    classes['\n'] = ByteClass::LineFeed;
    classes['\r'] = ByteClass::CarriageReturn;
    for (char c = '0'; c <= '9'; ++c) {
        classes[static_cast<unsigned char>(c)] = ByteClass::Digit;
    }
    classes['+'] = ByteClass::Sign;
    classes['-'] = ByteClass::Sign;
    return classes;
}
constexpr std::array<ByteClass, 256> kByteClass = MakeByteClasses();

ByteClass ClassOf(const char* p) {
    return kByteClass[static_cast<unsigned char>(*p)];
}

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

// Opens the file for reading; on failure returns -1 and sets `reason`. A directory opens
// under POSIX but is no grid file, so it is refused here.
int OpenForReading(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemError(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        reason = SystemError(S_ISDIR(status.st_mode) ? EISDIR : errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads whole numbers from a file, one after another, in chunks. The chunk is followed by a
// NUL sentinel, which is neither digit nor whitespace, so the scanning loops stop at the end of
// the chunk without a bounds check per byte and only then ask whether they hit the end.
// The last bytes of the previous chunk are kept in front of the current one, so the text of a
// number that started there can still be quoted.
class NumberScanner {
  public:
    enum class Result { Value, EndOfFile, NotANumber, OutOfRange, ReadError };

    explicit NumberScanner(int fd) : fd_(fd), storage_(new char[kHistory + kChunk + 1]()) {
        cur_ = end_ = data_ = storage_.get() + kHistory;
        history_ = data_;
        *end_ = '\0';
    }

    // Reads the next number into `value`. A value beyond 32 bits is stored saturated and
    // reported as OutOfRange. The cursor lives in a local while scanning: a member would have
    // to be stored before every byte read, as a char read may alias it.
    Result Next(std::int32_t& value) {
        const char* p = cur_;
        ByteClass c = ClassOf(p);
        while (c != ByteClass::Digit && c != ByteClass::Sign) {
            if (c == ByteClass::Blank) {
                c = ClassOf(++p);
                continue;
            }
            if (c == ByteClass::LineFeed || c == ByteClass::CarriageReturn) {
                CountLineBreak(p);
                c = ClassOf(++p);
                continue;
            }
            tokenOffset_ = OffsetOf(p);
            if (p != end_) {
                cur_ = p;
                return Result::NotANumber;
            }
            if (!Refill()) {
                return error_ ? Result::ReadError : Result::EndOfFile;
            }
            p = cur_;
            c = ClassOf(p);
        }
        tokenOffset_ = OffsetOf(p);
        const bool negative = *p == '-';
        if (c == ByteClass::Sign) {
            ++p;
        }
        // A run of digits, ended by anything but a digit; the sentinel ends it at the chunk's end.
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
        std::uint64_t magnitude = 0;
        const char* const digits = p;
        for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p) {
            magnitude = magnitude * 10 + digit;
            if (magnitude > limit) {
                cur_ = p;
                value = negative ? INT32_MIN : INT32_MAX;
                return Result::OutOfRange;
            }
        }
        cur_ = p;
        if (p == end_) {
            return FinishAcrossChunks(negative, p != digits, magnitude, value);
        }
        if (p == digits) {
            return Result::NotANumber;
        }
        value = Signed(negative, magnitude);
        return Result::Value;
    }

    std::int64_t Line() const { return line_; }
    std::int64_t TokenColumn() const { return tokenOffset_ - lineStartOffset_ + 1; }
    std::string SystemReason() const { return SystemError(errno_); }

    // The text from the start of the last token, up to whitespace, cut short.
    std::string TokenText() const {
        constexpr std::size_t kMaxText = 20;
        std::string text;
        const char* p = data_ - (chunkOffset_ - tokenOffset_);
        if (p < history_) {
            p = history_;  // the start scrolled out of the kept bytes
            text = "...";
        }
        std::size_t taken = 0;
        for (; p < end_ && !IsWhitespace(p) && taken < kMaxText; ++p, ++taken) {
            AppendPrintable(text, *p);
        }
        if (p < end_ && !IsWhitespace(p)) {
            text += "...";
        }
        return text;
    }

  private:
    static constexpr std::size_t kChunk = 64 * 1024;
    static constexpr std::size_t kHistory = 32;

    static bool IsWhitespace(const char* p) {
        const ByteClass c = ClassOf(p);
        return c == ByteClass::Blank || c == ByteClass::LineFeed || c == ByteClass::CarriageReturn;
    }

    static void AppendPrintable(std::string& text, char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            text += c;
            return;
        }
        constexpr char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0xf];
    }

    std::int64_t OffsetOf(const char* p) const { return chunkOffset_ + (p - data_); }

    static std::int32_t Signed(bool negative, std::uint64_t magnitude) {
        return negative ? static_cast<std::int32_t>(0 - magnitude)
                        : static_cast<std::int32_t>(magnitude);
    }

    // A line ends at LF, at CR LF, or at a lone CR. The byte before p is always readable: the
    // storage starts zeroed and the previous chunk's last bytes are kept in front of this one.
    void CountLineBreak(const char* p) {
        if (!(*p == '\n' && p[-1] == '\r')) {
            ++line_;
        }
        lineStartOffset_ = OffsetOf(p) + 1;
    }

    // The chunk ended inside a number (or right after its sign): read on into the next ones.
    Result FinishAcrossChunks(bool negative, bool sawDigit, std::uint64_t magnitude,
                              std::int32_t& value) {
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
        while (Refill()) {
            for (unsigned digit; (digit = static_cast<unsigned char>(*cur_) - unsigned{'0'}) < 10;
                 ++cur_) {
                sawDigit = true;
                magnitude = magnitude * 10 + digit;
                if (magnitude > limit) {
                    value = negative ? INT32_MIN : INT32_MAX;
                    return Result::OutOfRange;
                }
            }
            if (cur_ != end_) {
                break;
            }
        }
        if (error_) {
            return Result::ReadError;
        }
        if (!sawDigit) {
            return Result::NotANumber;
        }
        value = Signed(negative, magnitude);
        return Result::Value;
    }

    // Reads the next chunk. Returns false at the end of the file or on an error; either way
    // the scanner then stays at the end.
    bool Refill() {
        if (eof_) {
            cur_ = end_;
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(end_ - data_);
        const std::size_t kept = std::min(length, kHistory);
        std::memmove(data_ - kept, end_ - kept, kept);
        history_ = data_ - kept;
        chunkOffset_ += static_cast<std::int64_t>(length);
        ssize_t got = 0;
        do {
            got = ::read(fd_, data_, kChunk);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            if (got < 0) {
                error_ = true;
                errno_ = errno;
            }
            eof_ = true;
            got = 0;
        }
        cur_ = data_;
        end_ = data_ + got;
        *end_ = '\0';
        return got > 0;
    }

    int fd_;
    std::unique_ptr<char[]> storage_;
    char* data_;     // start of the current chunk
    char* history_;  // start of the bytes kept from the previous chunk
    const char* cur_;
    char* end_;
    std::int64_t chunkOffset_ = 0;  // file offset of data_[0]
    std::int64_t tokenOffset_ = 0;
    std::int64_t line_ = 1;
    std::int64_t lineStartOffset_ = 0;
    bool eof_ = false;
    bool error_ = false;
    int errno_ = 0;
};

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
        report.text = scanner.TokenText();
    }
    if (result == NumberScanner::Result::ReadError) {
        report.reason = scanner.SystemReason();
    }
}

// Reads one column, bottom row first. Returns false once a read has failed; the cells from
// the failed one up keep what ReadColumn wrote into them (a saturated value, or 0 above it).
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
