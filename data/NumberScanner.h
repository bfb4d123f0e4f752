#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace data {

namespace scanning {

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
inline constexpr std::array<ByteClass, 256> kByteClass = MakeByteClasses();

inline ByteClass ClassOf(const char* p) {
    return kByteClass[static_cast<unsigned char>(*p)];
}

inline unsigned DigitOf(const char* p) {
    return static_cast<unsigned char>(*p) - unsigned{'0'};
}

inline std::uint64_t LimitFor(bool negative) {
    return negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
}

inline std::int32_t Signed(bool negative, std::uint64_t magnitude) {
    return negative ? static_cast<std::int32_t>(0 - magnitude)
                    : static_cast<std::int32_t>(magnitude);
}

}  // namespace scanning

// Reads whole numbers from a file descriptor, one after another, in 64 KiB chunks, taking
// exactly the six whitespace bytes as separators, whatever the locale says. It keeps the line and
// column of each number for the messages, counting a line end at LF, CR LF or a lone CR.
//
// Each chunk is followed by a NUL sentinel, which is neither digit nor whitespace, so the
// scanning loops stop at the chunk's end without a bounds check per byte and only then ask
// whether they hit the end. The last bytes of the previous chunk are kept in front of the
// current one, so a quote can start there.
class NumberScanner {
  public:
    enum class Result { Value, EndOfFile, NotANumber, OutOfRange, ReadError };

    explicit NumberScanner(int fd);
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    // Reads the next number into `value`. A number beyond 32 bits is stored saturated and
    // reported as OutOfRange; reading stops at its first digit too many. Inline: it is the
    // loop of the whole read.
    Result Next(std::int32_t& value);

    // Where the last token started (or where the file ended), 1-based, in bytes.
    std::int64_t Line() const { return line_; }
    std::int64_t TokenColumn() const { return tokenOffset_ - lineStartOffset_ + 1; }
    // The offending text after a failed Next: a number too big as read up to its overflowing
    // digit, anything else from its first byte up to whitespace; made printable and cut to 20
    // bytes with "..." when longer. May read one more chunk to finish the quote.
    std::string Quote(Result failure);
    std::string SystemReason() const;

  private:
    static constexpr std::size_t kChunk = 64 * 1024;
    static constexpr std::size_t kHistory = 32;
    static constexpr std::size_t kQuoted = 20;

    std::int64_t OffsetOf(const char* p) const { return chunkOffset_ + (p - data_); }
    const char* TokenStart() const { return data_ + (tokenOffset_ - chunkOffset_); }
    void CountLineBreak(const char* p);
    Result FinishAcrossChunks(bool negative, bool sawDigit, std::uint64_t magnitude,
                              std::int32_t& value);
    Result Overflow(const char* at, bool negative, std::int32_t& value);
    bool RefillWithinToken();
    bool Refill();

    int fd_;
    std::unique_ptr<char[]> storage_;
    char* data_;           // start of the current chunk
    const char* history_;  // start of the bytes kept from the previous chunk
    const char* cur_;
    char* end_;
    std::int64_t chunkOffset_ = 0;  // file offset of data_[0]
    std::int64_t tokenOffset_ = 0;
    std::int64_t overflowEnd_ = 0;  // file offset just past the overflowing digit
    std::int64_t line_ = 1;
    std::int64_t lineStartOffset_ = 0;
    // The start of a token so long that it scrolled out of the kept bytes.
    std::string carried_;
    std::int64_t carriedFor_ = -1;
    bool eof_ = false;
    bool error_ = false;
    int errno_ = 0;
};

// The cursor lives in a local while scanning: a member would have to be stored before every
// byte read, as a char read may alias it.
inline NumberScanner::Result NumberScanner::Next(std::int32_t& value) {
    using namespace scanning;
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
    const std::uint64_t limit = LimitFor(negative);
    std::uint64_t magnitude = 0;
    const char* const digits = p;
    for (unsigned digit; (digit = DigitOf(p)) < 10; ++p) {
        magnitude = magnitude * 10 + digit;
        if (magnitude > limit) {
            return Overflow(p, negative, value);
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

}  // namespace data
