#include "data/XyzRows.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/NumberScanner.h"

namespace data {
namespace {

// Runs shorter than this many steps on their own, in a file of a few lines, prove nothing.
constexpr std::size_t kFewestSteps = 2;

struct Point {
    std::int64_t x;
    std::int64_t y;
};

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The next whole number of `line` from `at`, moving `at` past it; nothing at the line's end or
// at anything else (a number beyond 64 bits among them).
std::optional<std::int64_t> NextNumber(std::string_view line, std::size_t& at) {
    while (at < line.size() && NumberScanner::IsWhitespace(line[at])) {
        ++at;
    }
    if (at == line.size()) {
        return std::nullopt;
    }
    const bool plus = line[at] == '+';  // std::from_chars takes a minus only
    const char* first = line.data() + at + (plus ? 1 : 0);
    const char* last = line.data() + line.size();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(end - line.data());
    return value;
}

// The point a line names, when it holds exactly three whole numbers.
std::optional<Point> PointOfLine(std::string_view line) {
    std::int64_t numbers[3] = {};
    std::size_t at = 0;
    for (std::int64_t& number : numbers) {
        const std::optional<std::int64_t> next = NextNumber(line, at);
        if (!next) {
            return std::nullopt;
        }
        number = *next;
    }
    std::size_t rest = at;
    if (NextNumber(line, rest) || rest < line.size()) {
        return std::nullopt;  // a fourth number, or something that is not one
    }
    return Point{numbers[0], numbers[1]};
}

// The start up to its last line end: the line after it may have been cut.
std::string_view WholeLines(std::string_view start) {
    std::size_t end = start.size();
    while (end > 0 && !IsLineEnd(start[end - 1])) {
        --end;
    }
    return start.substr(0, end);
}

// The points of the lines, blank lines aside; nothing when a line holds anything but three
// whole numbers.
std::optional<std::vector<Point>> PointsOf(std::string_view start) {
    std::vector<Point> points;
    std::size_t lineStart = 0;
    while (lineStart < start.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < start.size() && !IsLineEnd(start[lineEnd])) {
            ++lineEnd;
        }
        const std::string_view line = start.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (std::all_of(line.begin(), line.end(), NumberScanner::IsWhitespace)) {
            continue;  // blank, or the empty line between \r and \n
        }
        const std::optional<Point> point = PointOfLine(line);
        if (!point) {
            return std::nullopt;
        }
        points.push_back(*point);
    }
    return points;
}

// Whether the points run along `fast` with `held` held: every pair of neighbours either holds
// `held` and steps `fast` by the one step of the file, or begins a new run; and the steps are at
// least as many as the new runs.
bool RunsAlong(std::span<const Point> points, std::int64_t Point::*held,
               std::int64_t Point::*fast) {
    std::optional<std::int64_t> step;
    std::size_t steps = 0;
    std::size_t runs = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& before = points[i - 1];
        const Point& after = points[i];
        if (before.*held != after.*held) {
            ++runs;
            continue;
        }
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(after.*fast, before.*fast, &difference) || difference == 0 ||
            (step && difference != *step)) {
            return false;
        }
        step = difference;
        ++steps;
    }
    return steps >= kFewestSteps && steps >= runs;
}

}  // namespace

bool LooksLikeXyzRows(std::string_view start, bool complete) {
    const std::optional<std::vector<Point>> points = PointsOf(complete ? start : WholeLines(start));
    return points &&
           (RunsAlong(*points, &Point::y, &Point::x) || RunsAlong(*points, &Point::x, &Point::y));
}

}  // namespace data
