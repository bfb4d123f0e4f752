#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace data {

// Reads whole numbers from a regular file, one after another, in 64 KiB chunks, taking exactly
// the six whitespace bytes as separators, whatever the locale says.
//
// Each chunk is followed by a NUL sentinel, which is neither digit nor whitespace, so the loops
// stop at the chunk's end without a bounds check per byte and only then ask whether they hit
// the end. The common token (one to four plain digits, or a sign and up to nine, inside the
// chunk) takes the inline loop alone; any other token goes digit by digit, carrying its sign
// and value across chunk ends. Where a failure is, and its text, are worked out only when one
// happens.
class NumberScanner {
  public:
    enum class Result { Value, EndOfFile, NotANumber, OutOfRange, ReadError };

    explicit NumberScanner(int fd);
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    // Reads the next number into `value`, the careful way. A number beyond 32 bits is stored
    // saturated and reported as OutOfRange; reading stops at its first digit too many.
    Result Next(std::int32_t& value);

    // Reads up to `count` numbers into top[count - 1], top[count - 2], ..., top[0]: a column of
    // the grid from its bottom row up. Returns how many were stored; when fewer, `failure` says
    // why, and a number too big is in its cell, saturated. The loop keeps its cursor in a
    // register; Next would store it after every number.
    int ReadUpwards(std::int32_t* top, int count, Result& failure);

    // Where the failed token started (or where the file ended), 1-based, in bytes; a line ends
    // at LF, CR LF or a lone CR.
    std::int64_t Line() const { return line_; }
    std::int64_t TokenColumn() const { return column_; }
    // The offending text after a failed Next: a number too big as read up to its overflowing
    // digit, anything else from its first byte up to whitespace; made printable and cut to 20
    // bytes with "..." when longer. The bytes the reader took: never a second read of the file,
    // which may have changed meanwhile.
    std::string Quote() const;
    std::string SystemReason() const;

    // The six whitespace bytes that separate numbers, whatever the locale says.
    static bool IsWhitespace(char c) {
        return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;  // \t \n \v \f \r
    }

  private:
    static constexpr std::size_t kChunk = 64 * 1024;
    static constexpr std::size_t kLoadSlack = 8;  // the sentinel and what an 8-byte load reads

    static unsigned DigitOf(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }
    // The eight bytes at p less '0' each, first byte lowest. The chunk's storage has room for
    // the load past the sentinel.
    static std::uint64_t DigitValues(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word - 0x3030303030303030u;
    }
    // How many of those bytes, from the first, were digits.
    static int LeadingDigits(std::uint64_t values) {
        // A byte's top bit ends up set when its value is 10 or more, or was below '0'. Borrows
        // and carries between bytes start only at a byte that is no digit and run towards the
        // later bytes, so they may garble what follows the first non-digit but never it.
        const std::uint64_t notDigit =
            ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
        return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
    }
    // The number the first `length` digit values make.
    template <int length>
    static std::uint32_t ValueOfDigits(std::uint64_t values) {
        std::uint32_t value = 0;
        for (int k = 0; k < length; ++k) {
            value = value * 10 + static_cast<std::uint32_t>((values >> (8 * k)) & 0xff);
        }
        return value;
    }

    std::int64_t OffsetOf(const char* p) const { return chunkOffset_ + (p - data_); }
    Result AtEndOfFile();
    static const char* ReadLongToken(const char* p, std::uint32_t& value);
    Result SlowToken(const char* token, std::int32_t& value);
    void Locate(const char* token);
    void KeepQuote(const char* from, const char* to);
    void QuoteToWhitespace(const char* from);
    void AccountChunk();
    bool Refill();

    int fd_;
    std::unique_ptr<char[]> storage_;
    char* data_;  // the current chunk
    const char* cur_;
    const char* end_;               // one past the chunk: the sentinel
    std::int64_t chunkOffset_ = 0;  // file offset of data_[0]
    // Line breaks before the chunk, where the last line before it started, and whether the
    // chunk before it ended with a CR (an LF first in this chunk then ends no line).
    std::int64_t linesBefore_ = 0;
    std::int64_t lineStartBefore_ = 0;
    bool afterCarriageReturn_ = false;
    // The failure: where its token starts, and its first bytes.
    std::int64_t tokenOffset_ = 0;
    std::string quoted_;  // the failed token's first bytes
    std::int64_t line_ = 0;
    std::int64_t column_ = 0;
    bool eof_ = false;
    int errno_ = 0;
};

// The loop of the whole read: the cursor stays in a register, and a token that is anything but
// a short plain number inside the chunk (a chunk's end, a failure, ten digits or more) is
// handed to Next, which takes the careful way.
inline int NumberScanner::ReadUpwards(std::int32_t* top, int count, Result& failure) {
    const char* p = cur_;
    for (int i = count - 1; i >= 0; --i) {
        while (IsWhitespace(*p)) {
            ++p;
        }
        const char* const token = p;
        // Short plain numbers, the common case, from one 8-byte load: each length is a branch
        // with its own step, so the next token's address is known before the digits are.
        const std::uint64_t digits = DigitValues(p);
        std::uint32_t value = 0;
        switch (LeadingDigits(digits)) {
            case 1:
                value = ValueOfDigits<1>(digits);
                p += 1;
                break;
            case 2:
                value = ValueOfDigits<2>(digits);
                p += 2;
                break;
            case 3:
                value = ValueOfDigits<3>(digits);
                p += 3;
                break;
            case 4:
                value = ValueOfDigits<4>(digits);
                p += 4;
                break;
            default:
                p = ReadLongToken(p, value);
        }
        // A chunk's end (the number may go on in the next chunk) or anything unusual.
        if (p == nullptr || p == end_) [[unlikely]] {
            cur_ = token;
            failure = Next(top[i]);
            if (failure != Result::Value) {
                return count - 1 - i;
            }
            p = cur_;
            continue;
        }
        top[i] = static_cast<std::int32_t>(value);
    }
    cur_ = p;
    return count;
}

// A token that is not one to four plain digits: a sign, then up to nine digits. Returns where
// it ends, or nullptr when it is anything else, for Next to take.
inline const char* NumberScanner::ReadLongToken(const char* p, std::uint32_t& value) {
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    std::uint32_t magnitude = 0;  // nine digits fit; more go the careful way
    for (unsigned digit; (digit = DigitOf(*p)) < 10; ++p) {
        magnitude = magnitude * 10 + digit;
    }
    if (p == digits || p - digits > 9) {
        return nullptr;
    }
    value = negative ? 0 - magnitude : magnitude;
    return p;
}

}  // namespace data
