#include "data/NumberScanner.h"

#include "data/PrintableName.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace data {
namespace {

// A token is quoted in printable ASCII alone: any other byte is escaped.
void AppendPrintable(std::string& text, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        text += c;
        return;
    }
    AppendEscapedByte(text, byte);
}

// The digit at which a run of digits, known to pass `limit`, passes it.
const char* OverflowingDigit(const char* digit, std::uint64_t limit) {
    for (std::uint64_t magnitude = 0;; ++digit) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*digit - '0');
        if (magnitude > limit) {
            return digit;
        }
    }
}

}  // namespace

NumberScanner::NumberScanner(int fd)
    : fd_(fd), buffer_(1 + kChunk + kLookahead + 1), cur_(Start()), end_(Start()) {}

NumberScanner::Result NumberScanner::Next(std::int32_t& value) {
    while ((cur_ = PassWhitespace(cur_)) == end_) {
        if (!FillLookahead()) {
            return AtEndOfFile();
        }
    }
    FillLookahead();
    return ReadToken(value);
}

// Passes whitespace from `p` on, counting line breaks, and returns the first byte that is not
// whitespace. A line ends at a lone CR, at an LF, or at a CR LF pair, counted at its CR; the byte
// before `p` is always in the buffer, also right after a refill.
const char* NumberScanner::PassWhitespace(const char* p) {
    std::int64_t breaks = 0;
    const char* lastBreak = nullptr;
    for (; IsWhitespace(*p); ++p) {  // the NUL after the last byte read stops it
        const bool lineFeed = *p == '\n';
        const bool carriageReturn = *p == '\r';
        breaks += carriageReturn | (lineFeed & (p[-1] != '\r'));
        lastBreak = (lineFeed || carriageReturn) ? p : lastBreak;
    }
    line_ += breaks;
    if (lastBreak != nullptr) {
        lineStart_ = OffsetOf(lastBreak) + 1;
    }
    return p;
}

// Any token, read with the lookahead in the buffer: a number that runs to the end of what is in
// the buffer, one too big, a token that is no number, or a common one.
NumberScanner::Result NumberScanner::ReadToken(std::int32_t& value) {
    tokenOffset_ = OffsetOf(cur_);
    const bool negative = *cur_ == '-';
    const char* digits = cur_ + (negative || *cur_ == '+');
    std::uint32_t magnitude = 0;
    std::from_chars_result read = std::from_chars(digits, end_, magnitude);
    if (read.ptr == end_ && !eof_) {
        digits = SkipLeadingZeros(digits);
        read = std::from_chars(digits, end_, magnitude);
        if (read.ec == std::errc::invalid_argument) {
            read = {digits, std::errc{}};  // zeros alone: the number 0
        }
    }
    if (read.ec == std::errc::invalid_argument) {
        return Fail(
            Result::NotANumber,
            std::find_if(cur_, std::min<const char*>(end_, cur_ + kQuoted + 1), IsWhitespace));
    }
    const std::uint64_t limit = LimitOf(negative);
    if (read.ec == std::errc::result_out_of_range || magnitude > limit) {
        value = negative ? INT32_MIN : INT32_MAX;
        return Fail(Result::OutOfRange, OverflowingDigit(digits, limit) + 1);
    }
    if (read.ptr == end_ && errno_ != 0) {
        return Fail(Result::ReadError, read.ptr);  // the number may go on in what failed
    }
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    cur_ = read.ptr;
    return Result::Value;
}

// Zeros before a number's first other digit change nothing, and a file may hold any number of
// them: they are passed, the buffer refilled as they go. The token's first bytes are kept for
// the quote before they leave the buffer.
const char* NumberScanner::SkipLeadingZeros(const char* digits) {
    KeepQuote(cur_ + kQuoted + 1);
    cur_ = digits;
    for (;;) {
        while (*cur_ == '0') {
            ++cur_;
        }
        if (cur_ != end_ || !FillLookahead()) {
            break;
        }
    }
    FillLookahead();
    return cur_;
}

// Drops the bytes passed and reads more after the rest, until kLookahead bytes from the cursor
// on, or all that the file has left, are in the buffer.
void NumberScanner::Refill() {
    char* const start = Start();
    const std::ptrdiff_t kept = end_ - cur_;
    start[-1] = cur_[-1];
    std::memmove(start, cur_, static_cast<std::size_t>(kept));
    bufferOffset_ += cur_ - start;
    cur_ = start;
    end_ = start + kept;
    while (end_ - cur_ < kLookahead && !eof_) {
        ReadMore();
    }
    *end_ = '\0';
}

void NumberScanner::ReadMore() {
    // Up to the last byte of the buffer, which is kept for the NUL.
    const auto room = static_cast<std::size_t>(&buffer_.back() - end_);
    ssize_t got = 0;
    do {
        got = ::read(fd_, end_, room);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        errno_ = got < 0 ? errno : 0;
        eof_ = true;
        return;
    }
    end_ += got;
}

NumberScanner::Result NumberScanner::Fail(Result failure, const char* quoteTo) {
    KeepQuote(quoteTo);
    cur_ = end_;
    return failure;
}

// The token's bytes up to `to`, one more than are shown at most. A token whose start has left
// the buffer (a long run of zeros) had its first bytes kept before.
void NumberScanner::KeepQuote(const char* to) {
    const auto length =
        static_cast<std::size_t>(std::min<std::int64_t>(OffsetOf(to) - tokenOffset_, kQuoted + 1));
    if (tokenOffset_ >= bufferOffset_) {
        quoted_.assign(Start() + (tokenOffset_ - bufferOffset_), length);
    } else {
        quoted_.resize(length);
    }
}

NumberScanner::Result NumberScanner::AtEndOfFile() {
    tokenOffset_ = OffsetOf(end_);
    return errno_ != 0 ? Result::ReadError : Result::EndOfFile;
}

std::string NumberScanner::Quote() const {
    std::string text;
    for (std::size_t i = 0; i < std::min(quoted_.size(), static_cast<std::size_t>(kQuoted)); ++i) {
        AppendPrintable(text, quoted_[i]);
    }
    if (quoted_.size() > static_cast<std::size_t>(kQuoted)) {
        text += "...";
    }
    return text;
}

}  // namespace data
