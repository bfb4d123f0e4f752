#include "data/NumberScanner.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace data {
namespace {

using namespace scanning;

bool IsWhitespace(char c) {
    const ByteClass k = kByteClass[static_cast<unsigned char>(c)];
    return k == ByteClass::Blank || k == ByteClass::LineFeed || k == ByteClass::CarriageReturn;
}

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

}  // namespace

NumberScanner::NumberScanner(int fd) : fd_(fd), storage_(new char[kHistory + kChunk + 1]()) {
    data_ = end_ = storage_.get() + kHistory;
    cur_ = history_ = data_;
}

// The byte before p is always readable: the storage starts zeroed and the previous chunk's
// last bytes are kept in front of this one.
void NumberScanner::CountLineBreak(const char* p) {
    if (!(*p == '\n' && p[-1] == '\r')) {
        ++line_;
    }
    lineStartOffset_ = OffsetOf(p) + 1;
}

NumberScanner::Result NumberScanner::Overflow(const char* at, bool negative, std::int32_t& value) {
    cur_ = at;
    overflowEnd_ = OffsetOf(at) + 1;
    value = negative ? INT32_MIN : INT32_MAX;
    return Result::OutOfRange;
}

// The chunk ended inside a number (or right after its sign): read on into the next ones.
NumberScanner::Result NumberScanner::FinishAcrossChunks(bool negative, bool sawDigit,
                                                        std::uint64_t magnitude,
                                                        std::int32_t& value) {
    const std::uint64_t limit = LimitFor(negative);
    while (RefillWithinToken()) {
        for (unsigned digit; (digit = DigitOf(cur_)) < 10; ++cur_) {
            sawDigit = true;
            magnitude = magnitude * 10 + digit;
            if (magnitude > limit) {
                return Overflow(cur_, negative, value);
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

// Before a token's start scrolls out of the kept bytes (only a run of leading zeros gets that
// long), its first bytes are carried aside for the quote.
bool NumberScanner::RefillWithinToken() {
    const std::int64_t available = OffsetOf(end_) - tokenOffset_;
    if (available > static_cast<std::int64_t>(kHistory) && carriedFor_ != tokenOffset_) {
        carried_.assign(TokenStart(), kQuoted + 1);
        carriedFor_ = tokenOffset_;
    }
    return Refill();
}

// Reads the next chunk. Returns false at the end of the file or on an error; either way the
// scanner then stays at the end.
bool NumberScanner::Refill() {
    if (eof_) {
        cur_ = end_;
        return false;
    }
    // Keep the last bytes of everything in reach, the bytes kept before included: a chunk
    // shorter than the history must not push out the start of a token it continues.
    const auto length = static_cast<std::size_t>(end_ - data_);
    const std::size_t kept = std::min(static_cast<std::size_t>(end_ - history_), kHistory);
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

std::string NumberScanner::Quote(Result failure) {
    const bool tooBig = failure == Result::OutOfRange;
    if (!tooBig && OffsetOf(end_) - tokenOffset_ <= static_cast<std::int64_t>(kQuoted)) {
        Refill();  // the token may go on in the next chunk; its start stays in the kept bytes
    }
    const bool inBuffer = tokenOffset_ >= OffsetOf(history_);
    const char* begin = inBuffer ? TokenStart() : carried_.data();
    const char* available = inBuffer ? end_ : carried_.data() + carried_.size();
    const std::int64_t length =
        tooBig ? overflowEnd_ - tokenOffset_ : std::find_if(begin, available, IsWhitespace) - begin;
    std::string text;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(length, kQuoted); ++i) {
        AppendPrintable(text, begin[i]);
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
