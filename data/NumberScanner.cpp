#include "data/NumberScanner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace data {
namespace {

constexpr std::size_t kQuoted = 20;

void AppendPrintable(std::string& text, char c) {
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

// The line breaks in [begin, end) and the position just after the last one (end when none).
// A CR LF pair is one break, also when its CR ended the chunk before (`afterCarriageReturn`).
struct Breaks {
    std::int64_t count = 0;
    const char* lastLineStart = nullptr;
};

// memchr goes through the chunk many bytes at a time; a loop of ours would not. The last break
// is the last one either search met, so nothing goes through the chunk a third time.
Breaks CountBreaks(const char* begin, const char* end, bool afterCarriageReturn) {
    const auto find = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    Breaks breaks;
    const char* last = nullptr;
    for (const char* q = find(begin, '\n'); q != nullptr; q = find(q + 1, '\n')) {
        ++breaks.count;
        last = q;
    }
    breaks.count -= afterCarriageReturn && begin < end && *begin == '\n';
    for (const char* q = find(begin, '\r'); q != nullptr; q = find(q + 1, '\r')) {
        breaks.count += q + 1 == end || q[1] != '\n';  // the LF of a CR LF pair counted already
        last = std::max(last, q, std::less<>());
    }
    breaks.lastLineStart = last != nullptr ? last + 1 : nullptr;
    return breaks;
}

}  // namespace

NumberScanner::NumberScanner(int fd) : fd_(fd), storage_(new char[kChunk + kLoadSlack]()) {
    data_ = storage_.get();
    cur_ = end_ = data_;
}

// The careful way, for what the column loop does not take: whitespace up to the chunk's end,
// and then the token digit by digit.
NumberScanner::Result NumberScanner::Next(std::int32_t& value) {
    const char* p = cur_;
    for (;;) {
        while (IsWhitespace(*p)) {
            ++p;
        }
        if (p != end_) {
            break;
        }
        if (!Refill()) {
            return AtEndOfFile();
        }
        p = cur_;
    }
    return SlowToken(p, value);
}

// The token that failed, or the end of the file: its place, from the line breaks counted
// before this chunk and those in the chunk up to the token.
void NumberScanner::Locate(const char* token) {
    tokenOffset_ = OffsetOf(token);
    const Breaks breaks = CountBreaks(data_, token, afterCarriageReturn_);
    const std::int64_t lineStart =
        breaks.lastLineStart != nullptr ? OffsetOf(breaks.lastLineStart) : lineStartBefore_;
    line_ = linesBefore_ + breaks.count + 1;
    column_ = tokenOffset_ - lineStart + 1;
}

NumberScanner::Result NumberScanner::AtEndOfFile() {
    Locate(end_);
    return errno_ != 0 ? Result::ReadError : Result::EndOfFile;
}

// A token digit by digit, with a test for 32 bits at each, reading on into the next chunks
// while it lasts. Its place is worked out only for a failure, or before its chunk is dropped.
NumberScanner::Result NumberScanner::SlowToken(const char* token, std::int32_t& value) {
    bool located = false;
    const auto fail = [&](Result failure) {
        if (!located) {
            Locate(token);
        }
        cur_ = end_;
        return failure;
    };
    const char* p = token;
    const bool negative = *p == '-';
    p += *p == '-' || *p == '+';
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    bool sawDigit = false;
    for (;;) {
        for (unsigned digit; (digit = DigitOf(*p)) < 10; ++p) {
            sawDigit = true;
            magnitude = magnitude * 10 + digit;
            if (magnitude > limit) {
                overflowEnd_ = OffsetOf(p) + 1;
                value = negative ? INT32_MIN : INT32_MAX;
                return fail(Result::OutOfRange);
            }
        }
        if (p != end_) {
            break;
        }
        if (!located) {
            Locate(token);  // the token's chunk is about to go
            located = true;
        }
        const bool more = Refill();
        p = cur_;  // the chunk's bytes are gone either way
        if (!more) {
            break;
        }
    }
    if (errno_ != 0) {
        return fail(Result::ReadError);
    }
    if (!sawDigit) {
        return fail(Result::NotANumber);
    }
    cur_ = p;
    value = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
    return Result::Value;
}

// Before a chunk is dropped, its line breaks are counted, so that a failure later on can be
// placed without looking back.
void NumberScanner::AccountChunk() {
    const Breaks breaks = CountBreaks(data_, end_, afterCarriageReturn_);
    linesBefore_ += breaks.count;
    if (breaks.lastLineStart != nullptr) {
        lineStartBefore_ = OffsetOf(breaks.lastLineStart);
    }
    if (end_ > data_) {
        afterCarriageReturn_ = end_[-1] == '\r';
    }
}

// Reads the next chunk. Returns false at the end of the file or on an error; either way the
// scanner then stays at the end.
bool NumberScanner::Refill() {
    if (eof_) {
        cur_ = end_;
        return false;
    }
    AccountChunk();
    chunkOffset_ += end_ - data_;
    ssize_t got = 0;
    do {
        got = ::read(fd_, data_, kChunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        errno_ = got < 0 ? errno : 0;
        eof_ = true;
        got = 0;
    }
    cur_ = data_;
    end_ = data_ + got;
    data_[got] = '\0';
    return got > 0;
}

std::string NumberScanner::Quote(Result failure) const {
    char bytes[kQuoted + 1];
    const ssize_t got = ::pread(fd_, bytes, sizeof bytes, tokenOffset_);
    const std::int64_t available = std::max<ssize_t>(got, 0);
    const std::int64_t length = failure == Result::OutOfRange
                                    ? overflowEnd_ - tokenOffset_
                                    : std::find_if(bytes, bytes + available, IsWhitespace) - bytes;
    std::string text;
    for (std::int64_t i = 0; i < std::min<std::int64_t>({length, available, kQuoted}); ++i) {
        AppendPrintable(text, bytes[i]);
    }
    if (length > static_cast<std::int64_t>(kQuoted)) {
        text += "...";
    }
    return text;
}

std::string NumberScanner::SystemReason() const {
    return std::strerror(errno_);
}

}  // namespace data
