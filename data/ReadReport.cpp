/*
 * Turns a ReadReport into message text. Complete gives nothing, and CannotOpen gives a sentence
 * with no position. Every other outcome gives a first line naming the file, the line, the column
 * and what stopped the read. A second line then says whether the old grid was kept or how many
 * values were read. File names go through MessageName, and the token text is quoted as the report
 * holds it.
 */
#include "data/ReadReport.h"

#include <initializer_list>

#include "data/Decimal.h"
#include "data/ElevationState.h"
#include "data/PrintableName.h"

namespace data {
namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of std::string operator+.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

std::string Quoted(std::string_view text) {
    return Concat({"\"", text, "\""});
}

std::string WhatStopped(const ReadReport& report) {
    switch (report.outcome) {
        case ReadReport::Outcome::EndOfFile:
            return "the file ends before the grid is complete";
        case ReadReport::Outcome::NotANumber:
            return Concat({Quoted(report.text), " is not a whole number"});
        case ReadReport::Outcome::OutOfRange:
            return Concat({Quoted(report.text), " does not fit in 32 bits"});
        case ReadReport::Outcome::ReadError:
            return Concat({"the file could not be read (", report.reason, ")"});
        case ReadReport::Outcome::Complete:
        case ReadReport::Outcome::CannotOpen:
            break;
    }
    // Reached only for Complete and CannotOpen, which DescribeReadReport answers before it calls
    // this.
    return {};
}

}  // namespace

std::string DescribeReadReport(std::string_view fileName, const ReadReport& report) {
    switch (report.outcome) {
        case ReadReport::Outcome::Complete:
            return {};
        case ReadReport::Outcome::CannotOpen:
            return Concat({"Cannot open ", Quoted(MessageName(fileName)), ": ", report.reason,
                           ".\nThe elevations held before are kept."});
        default:
            break;
    }
    const std::string where =
        Concat({Quoted(MessageName(fileName)), ", line ", ToDecimal(report.line), ", column ",
                ToDecimal(report.column), ": ", WhatStopped(report), ".\n"});
    // OutOfRange never counts as kept, even when no value was read before it, because its cell
    // holds the saturated value; it takes the count sentence below.
    if (report.GridKept()) {
        return Concat({where,
                       "Not one number could be read: it is not a grid file. The "
                       "elevations held before are kept."});
    }
    return Concat({where, ToDecimal(report.valuesRead), " of the ", ToDecimal(GridCellCount),
                   " values were read; the remaining cells are set to 0 (no data)."});
}

}  // namespace data
