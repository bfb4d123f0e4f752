#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace data {

// What a read of a grid file came to, for the window to tell the user.
struct ReadReport {
    enum class Outcome {
        Complete,    // every cell was read
        CannotOpen,  // the file could not be opened; the grid was left untouched
        EndOfFile,   // the file ended before the grid was full
        NotANumber,  // a token that is not a whole number
        OutOfRange,  // a number beyond 32 bits; its cell holds the saturated value
        ReadError,   // the system failed to read the file part way
    };

    Outcome outcome = Outcome::Complete;
    std::int64_t valuesRead = 0;  // values stored before the read stopped
    std::int64_t line = 0;        // where it stopped, 1-based, in bytes; 0 when not applicable
    std::int64_t column = 0;
    std::string text;    // the offending text, cut short and made printable
    std::string reason;  // the system's words, for CannotOpen and ReadError

    bool Complete() const { return outcome == Outcome::Complete; }
    // Whether the grid was left as it was: the file could not be opened, or not one number
    // could be read from it.
    bool GridKept() const {
        return outcome == Outcome::CannotOpen ||
               (valuesRead == 0 && outcome != Outcome::Complete && outcome != Outcome::OutOfRange);
    }
};

// One or two sentences for a message box, naming the file (a long name cut in its middle,
// data::MessageName); empty for a complete read.
std::string DescribeReadReport(std::string_view fileName, const ReadReport& report);

}  // namespace data
