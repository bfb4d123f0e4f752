// Fuzzes the grid file reader: each input becomes a file in memory, read through its path, and
// the grid and the report must equal those of the plain reader below, which works on the whole
// file in memory one byte at a time and shares no code with the real one.
//
// The first byte picks a frame so that short inputs also reach the end of the grid; the long
// frames are rare, as each costs some 30 ms against 1 ms:
//   first byte % 32 = 0..23: the rest of the input is the file;
//                     24..29: spaces, then the input from its third byte on, placed so that
//                         it straddles the end of the reader's first 64 KiB chunk (the
//                         second byte says where);
//                     30: 276993 values "7", a newline, then the rest (the file ends near the
//                         last value);
//                     31: the same values with no separator after the last, so the rest
//                         continues that number.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/GridFileReader.h"

// The plain reader and the checks are the yardstick, not the code under test: the fuzzer's
// coverage instrumentation there would only slow it down.
#if defined(__clang__)
#define NOT_FUZZED __attribute__((no_sanitize("coverage")))
#else
#define NOT_FUZZED
#endif

namespace {

using data::GridCellCount;
using data::ReadReport;
using Outcome = ReadReport::Outcome;

struct Expected {
    // The cells that the read sets, by cell index; every other cell must be 0.
    std::vector<std::pair<std::size_t, std::int32_t>> cells;
    Outcome outcome = Outcome::Complete;
    std::int64_t valuesRead = 0;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::string text;
    // Not one value taken (an empty file is refused before any read): the grid stays as it was.
    bool gridKept = false;
};

NOT_FUZZED bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
NOT_FUZZED bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

NOT_FUZZED std::string QuoteOf(std::string_view token) {
    std::string text;
    for (std::size_t i = 0; i < token.size() && i < 20; ++i) {
        const auto byte = static_cast<unsigned char>(token[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            text += token[i];
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return token.size() > 20 ? text + "..." : text;
}

NOT_FUZZED std::string_view UpToWhitespace(std::string_view s, std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && !IsSpace(s[end])) {
        ++end;
    }
    return s.substr(from, end - from);
}

// Fills `e`, whose buffers are reused from run to run.
NOT_FUZZED void ReadPlainly(std::string_view s, Expected& e) {
    e.cells.clear();
    e.outcome = Outcome::Complete;
    e.valuesRead = 0;
    e.text.clear();
    e.gridKept = true;
    if (s.empty()) {
        e.outcome = Outcome::CannotOpen;
        e.line = e.column = 0;
        return;
    }
    std::size_t pos = 0;
    std::int64_t line = 1;
    std::size_t lineStart = 0;
    for (int k = 0; k < GridCellCount; ++k) {
        const auto cell = static_cast<std::size_t>(
            data::CellIndex(k / data::GridRows, data::GridRows - 1 - k % data::GridRows));
        for (; pos < s.size() && IsSpace(s[pos]); ++pos) {
            if (s[pos] == '\r' || (s[pos] == '\n' && !(pos > 0 && s[pos - 1] == '\r'))) {
                ++line;
            }
            if (s[pos] == '\r' || s[pos] == '\n') {
                lineStart = pos + 1;
            }
        }
        const std::size_t start = pos;
        e.line = line;
        e.column = static_cast<std::int64_t>(start - lineStart) + 1;
        if (pos == s.size()) {
            e.outcome = Outcome::EndOfFile;
            return;
        }
        const bool negative = s[pos] == '-';
        if (s[pos] == '-' || s[pos] == '+') {
            ++pos;
        }
        if (pos == s.size() || !IsDigit(s[pos])) {
            e.outcome = Outcome::NotANumber;
            e.text = QuoteOf(UpToWhitespace(s, start));
            return;
        }
        const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
        std::int64_t magnitude = 0;
        for (; pos < s.size() && IsDigit(s[pos]); ++pos) {
            magnitude = magnitude * 10 + (s[pos] - '0');
            if (magnitude > limit) {
                e.gridKept = false;
                e.cells.emplace_back(cell, negative ? INT32_MIN : INT32_MAX);
                e.outcome = Outcome::OutOfRange;
                e.text = QuoteOf(s.substr(start, pos + 1 - start));
                return;
            }
        }
        e.cells.emplace_back(cell, static_cast<std::int32_t>(negative ? -magnitude : magnitude));
        ++e.valuesRead;
        e.gridKept = false;
    }
    e.line = e.column = 0;
}

// Builds the file into `content`, whose buffer is reused from run to run.
NOT_FUZZED void Frame(const std::uint8_t* data, std::size_t size, std::string& content) {
    const std::string_view rest(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                                size > 0 ? size - 1 : 0);
    const int frame = size > 0 ? data[0] % 32 : 0;
    content.clear();
    if (frame < 24) {
        content.append(rest);
        return;
    }
    if (frame < 30) {
        constexpr std::size_t kFirstChunk = 64 * 1024;
        const std::size_t before = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % 48;
        content.assign(kFirstChunk - before, ' ');
        content.append(rest.substr(rest.empty() ? 0 : 1));
        return;
    }
    static const std::string values = [] {
        std::string text;
        for (int k = 0; k < GridCellCount - 3; ++k) {
            text += k == 0 ? "7" : " 7";
        }
        return text;
    }();
    content.append(values);
    content.append(frame == 30 ? "\n" : "");
    content.append(rest);
}

class CountingProgress final : public platform::ProgressBar {
  public:
    void SetMax(int) override {}
    void SetPosition(int position) override { inOrder = inOrder && position == next++; }
    int next = 0;
    bool inOrder = true;
};

[[noreturn]] void Fail(const char* what, std::int64_t got, std::int64_t want) {
    std::fprintf(stderr, "reader and plain reader disagree on %s: %lld instead of %lld\n", what,
                 static_cast<long long>(got), static_cast<long long>(want));
    std::abort();
}

NOT_FUZZED void Check(bool same, const char* what, std::int64_t got, std::int64_t want) {
    if (!same) {
        Fail(what, got, want);
    }
}

}  // namespace

extern "C" NOT_FUZZED int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto state = std::make_unique<data::ElevationState>();
    static std::string content;
    Frame(data, size, content);
    const int fd = memfd_create("grid", MFD_CLOEXEC);
    if (fd < 0 ||
        write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror("memfd");
        std::abort();
    }
    // The grid held before: all 0, which a file that gives no value leaves as it is.
    const auto held = state->ElevationGrid.Overwrite();
    std::memset(held.data(), 0, held.size_bytes());
    CountingProgress progress;
    const ReadReport report =
        data::ReadElevationGridFile("/proc/self/fd/" + std::to_string(fd), *state, progress);
    close(fd);

    static Expected expected;
    ReadPlainly(content, expected);
    Check(report.outcome == expected.outcome, "outcome", static_cast<int>(report.outcome),
          static_cast<int>(expected.outcome));
    Check(report.valuesRead == expected.valuesRead, "values read", report.valuesRead,
          expected.valuesRead);
    Check(report.line == expected.line, "line", report.line, expected.line);
    Check(report.column == expected.column, "column", report.column, expected.column);
    if (report.text != expected.text) {
        std::fprintf(stderr, "quotes differ: [%s] instead of [%s]\n", report.text.c_str(),
                     expected.text.c_str());
        std::abort();
    }
    // One comparison of the whole grid (a loop here would carry the fuzzer's instrumentation):
    // a grid of zeros that takes the expected cells, then gives them back.
    static std::vector<std::int32_t> want(GridCellCount, 0);
    for (const auto& [index, value] : expected.cells) {
        want[index] = value;
    }
    const auto cells = state->ElevationGrid.Cells();
    const bool same = std::memcmp(cells.data(), want.data(), cells.size_bytes()) == 0;
    for (const auto& [index, value] : expected.cells) {
        Check(cells[index] == value, "a cell", cells[index], value);
        want[index] = 0;
    }
    Check(same, "cells that must be 0", 0, 0);
    const int columnsShown = expected.gridKept ? 0 : data::GridColumns;
    Check(progress.inOrder && progress.next == columnsShown, "progress", progress.next,
          columnsShown);
    Check(report.GridKept() == expected.gridKept, "grid kept", report.GridKept(),
          expected.gridKept);
    return 0;
}
