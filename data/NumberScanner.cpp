#include "data/NumberScanner.h"

#include "data/PrintableName.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace data {
namespace {

constexpr std::size_t kQuoted = 20;

// A token is quoted in printable ASCII alone: any other byte is escaped.
void AppendPrintable(std::string& text, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        text += c;
        return;
    }
    AppendEscapedByte(text, byte);
}

// The line breaks in [begin, end) and the position just after the last one (end when none).
// A CR LF pair is one break, also when its CR ended the chunk before (`afterCarriageReturn`).
struct Breaks {
    std::int64_t count = 0;
    const char* lastLineStart = nullptr;
};

// One pass that counts both kinds of break, which the compiler turns into wide compares: a
// file of nothing but line breaks costs what a file of spaces does (a search per break did
// not). The byte after `end` is readable (the next token, or the chunk's sentinel), and it is
// never an LF there. The last break is then found from the end, which is near in any text.
Breaks CountBreaks(const char* begin, const char* end, bool afterCarriageReturn) {
    Breaks breaks;
    std::int64_t count = 0;
    for (const char* p = begin; p < end; ++p) {
        count += (*p == '\n') | ((*p == '\r') & (p[1] != '\n'));
    }
    breaks.count = count - (afterCarriageReturn && begin < end && *begin == '\n');
    for (const char* p = end; p > begin; --p) {
        if (p[-1] == '\n' || p[-1] == '\r') {
            breaks.lastLineStart = p;
            break;
        }
    }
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
    quoted_.clear();
    const char* quoteFrom = token;  // the token's bytes in this chunk start here
    const auto fail = [&](Result failure, const char* quoteTo) {
        if (!located) {
            Locate(token);
        }
        KeepQuote(quoteFrom, quoteTo);
        if (failure == Result::NotANumber) {
            QuoteToWhitespace(quoteTo);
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
                value = negative ? INT32_MIN : INT32_MAX;
                return fail(Result::OutOfRange, p + 1);
            }
        }
        if (p != end_) {
            break;
        }
        if (!located) {
            Locate(token);  // the token's chunk is about to go
            located = true;
        }
        KeepQuote(quoteFrom, end_);
        const bool more = Refill();
        p = quoteFrom = cur_;  // the chunk's bytes are gone either way
        if (!more) {
            break;
        }
    }
    if (errno_ != 0) {
        return fail(Result::ReadError, p);
    }
    if (!sawDigit) {
        return fail(Result::NotANumber, p);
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

// The failed token's bytes as the reader took them, one more than are shown, so that a longer
// token is known to be cut.
void NumberScanner::KeepQuote(const char* from, const char* to) {
    const std::size_t room = kQuoted + 1 - std::min(quoted_.size(), kQuoted + 1);
    quoted_.append(from, std::min(static_cast<std::size_t>(to - from), room));
}

// A token that is no number is quoted up to whitespace: the rest of it is read on, across
// chunks if it must be, until the quote is full.
void NumberScanner::QuoteToWhitespace(const char* from) {
    for (;;) {
        const char* to = std::find_if(from, end_, IsWhitespace);
        KeepQuote(from, to);
        if (to != end_ || quoted_.size() > kQuoted || !Refill()) {
            return;
        }
        from = cur_;
    }
}

std::string NumberScanner::Quote() const {
    std::string text;
    for (std::size_t i = 0; i < std::min(quoted_.size(), kQuoted); ++i) {
        AppendPrintable(text, quoted_[i]);
    }
    if (quoted_.size() > kQuoted) {
        text += "...";
    }
    return text;
}

std::string NumberScanner::SystemReason() const {
    return std::strerror(errno_);
}

}  // namespace data
