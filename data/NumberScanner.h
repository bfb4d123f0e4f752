#pragma once

#include <cstdint>
#include <cstring>
#include <span>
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

    // Reads the next number into `value`, whatever the token. A number beyond 32 bits is stored
    // saturated and reported as OutOfRange. After any result but Value, reading is over.
    Result Next(std::int32_t& value);
    // Reads numbers into cells[y], cells[y - 1], ... while they are common tokens well inside
    // the buffer. Returns the index of the first cell it left (-1 once all are read); the token
    // at the cursor then needs Next().
    int NextRun(std::span<std::int32_t> cells, int y);

    // Where the failed token started (or where the file ended), 1-based, in bytes; a line ends
    // at LF, CR LF or a lone CR.
    std::int64_t Line() const { return line_; }
    std::int64_t TokenColumn() const { return tokenOffset_ - lineStart_ + 1; }
    // The offending text: a number too big up to its overflowing digit, anything else from its
    // first byte up to whitespace; made printable and cut to 20 bytes with "..." when longer.
    // The bytes the reader took: never a second read of the file, which may have changed.
    std::string Quote() const;
    std::string SystemReason() const { return std::strerror(errno_); }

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
    Result ReadToken(std::int32_t& value);
    const char* PassWhitespace(const char* p);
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

// The reading loop of nearly every cell: whitespace, then a sign or none and 1 to 10 digits that
// fit in 32 bits, well inside the buffer: no refill, and no unusual case to look out for. The
// branches are meant: an addition in their place makes each load wait for the one before.
inline int NumberScanner::NextRun(std::span<std::int32_t> cells, int y) {
    const char* p = cur_;  // in a register: the member may alias the bytes read
    for (; y >= 0; --y) {
        if (*p == ' ') {
            ++p;
        }
        if (IsWhitespace(*p)) {
            p = PassWhitespace(p);
        }
        const bool negative = *p == '-';
        const char* const digits = p + (negative || *p == '+' ? 1 : 0);
        const char* end = digits;
        std::uint64_t magnitude = 0;
        for (unsigned digit; (digit = static_cast<unsigned char>(*end - '0')) < 10; ++end) {
            magnitude = magnitude * 10 + digit;  // wraps past 19 digits, refused by their count
        }
        if (end_ - p <= kLookahead || end == digits || end - digits > 10 ||
            magnitude > LimitOf(negative)) {
            break;  // the NUL after the bytes read ended the digits at the latest
        }
        cells[static_cast<std::size_t>(y)] =
            static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
        p = end;
    }
    cur_ = p;
    return y;
}

}  // namespace data
