#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace data {

// Reads whole numbers from a file, one after another, in 64 KiB chunks, taking exactly the six
// whitespace bytes as separators, whatever the locale says. A number is an optional sign and
// digits; it ends at the first byte that is no digit, where the next token starts. A plain loop
// takes the common number, std::from_chars the unusual token (into an unsigned magnitude: it
// takes no plus sign, and it leaves a number too big unset where the grid saturates it).
//
// Every token starts with kLookahead bytes of it, or all the file has left, in the buffer, so
// either sees any number that fits in 32 bits whole. Only a longer run of digits
// reaches the buffer's end: it is out of range, or it starts with zeros, which are passed
// however many there are.
class NumberScanner {
  public:
    enum class Result { Value, EndOfFile, NotANumber, OutOfRange, ReadError };

    explicit NumberScanner(int fd);
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    // Reads the next number into `value`. A number beyond 32 bits is stored saturated and
    // reported as OutOfRange. After any result but Value, reading is over.
    Result Next(std::int32_t& value);

    // Where the failed token started (or where the file ended), 1-based, in bytes; a line ends
    // at LF, CR LF or a lone CR.
    std::int64_t Line() const { return line_; }
    std::int64_t TokenColumn() const { return tokenOffset_ - lineStart_ + 1; }
    // The offending text: a number too big up to its overflowing digit, anything else from its
    // first byte up to whitespace; made printable and cut to 20 bytes with "..." when longer.
    // The bytes the reader took: never a second read of the file, which may have changed.
    std::string Quote() const;
    std::string SystemReason() const;

    // The six whitespace bytes that separate numbers, whatever the locale says.
    static bool IsWhitespace(char c) {
        return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;  // \t \n \v \f \r
    }

  private:
    static constexpr std::ptrdiff_t kChunk = 64 * 1024;
    // Longer than a quote, and than any number that fits in 32 bits with its sign and a few
    // leading zeros.
    static constexpr std::ptrdiff_t kLookahead = 32;
    static constexpr std::ptrdiff_t kQuoted = 20;

    // The largest magnitude that fits in 32 bits with the sign.
    static constexpr std::uint64_t LimitOf(bool negative) {
        return negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    }
    Result UnusualToken(const char* digits, bool negative, std::int32_t& value);
    Result Take(const char* end, std::uint32_t magnitude, bool negative, std::int32_t& value) {
        value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
        cur_ = end;
        return Result::Value;
    }
    bool SkipWhitespace();
    const char* SkipLeadingZeros(const char* digits);
    // Makes sure that kLookahead bytes from the cursor on, or all that the file has left, are
    // in the buffer. Returns whether any byte is left.
    bool FillLookahead() {
        if (end_ - cur_ < kLookahead && !eof_) {
            Refill();
        }
        return cur_ != end_;
    }
    void Refill();
    void ReadMore();
    Result Fail(Result failure, const char* quoteTo);
    void KeepQuote(const char* to);
    Result AtEndOfFile();
    // The bytes read start one into the buffer: the byte before them is kept there.
    char* Start() { return buffer_.data() + 1; }
    const char* Start() const { return buffer_.data() + 1; }
    std::int64_t OffsetOf(const char* p) const { return bufferOffset_ + (p - Start()); }

    int fd_;
    // The byte before the bytes read (NUL before the file's first), up to kChunk + kLookahead
    // bytes read, and a NUL after the last.
    std::vector<char> buffer_;
    const char* cur_;
    char* end_;                      // one past the bytes read, where the NUL stands
    std::int64_t bufferOffset_ = 0;  // the file offset of Start()
    bool eof_ = false;
    int errno_ = 0;
    // Counted while whitespace is passed: the line, and the offset where it started.
    std::int64_t line_ = 1;
    std::int64_t lineStart_ = 0;
    // An unusual token, or the end of the file: where it starts, and after a failure its
    // first bytes, one more than are shown, so that a longer one is known to be cut.
    std::int64_t tokenOffset_ = 0;
    std::string quoted_;
};

// The common token, at most 10 digits that end inside the buffer and fit, is read here, inlined
// in the reading loop; anything else is an unusual token, read again from its start.
inline NumberScanner::Result NumberScanner::Next(std::int32_t& value) {
    if (!SkipWhitespace()) {
        return AtEndOfFile();
    }
    const bool negative = *cur_ == '-';
    const char* const digits = cur_ + (negative || *cur_ == '+');
    const char* end = digits;
    std::uint64_t magnitude = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(*end - '0')) < 10; ++end) {
        magnitude = magnitude * 10 + digit;  // the NUL after the bytes read ends the loop
    }
    if (end == digits || end == end_ || end - digits > 10 || magnitude > LimitOf(negative)) {
        return UnusualToken(digits, negative, value);
    }
    return Take(end, static_cast<std::uint32_t>(magnitude), negative, value);
}

// Passes whitespace, counting line breaks, up to a token with its lookahead in the buffer.
// Returns false at the end of the file. A line ends at a lone CR, at an LF, or at a CR LF pair,
// counted at its CR; the byte before the cursor is always in the buffer, also right after a
// refill. The count stays in registers while the run lasts: a file of nothing but line breaks
// then costs little more than one of spaces.
inline bool NumberScanner::SkipWhitespace() {
    // The common separator, one space before a token well inside the buffer, costs no count.
    if (cur_[0] == ' ' && !IsWhitespace(cur_[1]) && end_ - cur_ > kLookahead) {
        ++cur_;
        return true;
    }
    for (;;) {
        const char* p = cur_;  // in a register: the member may alias the bytes read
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
        cur_ = p;
        if (cur_ != end_) {
            FillLookahead();
            return true;
        }
        if (!FillLookahead()) {
            return false;
        }
    }
}

}  // namespace data
