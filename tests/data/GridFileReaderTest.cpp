#include "data/GridFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "data/NumberScanner.h"
#include "fakes/RecordingWindow.h"

namespace {

using data::GridCellCount;
using data::ReadReport;
using Outcome = data::ReadReport::Outcome;

// The k-th value of a file belongs to cell (k / 563, 562 - k % 563).
std::vector<std::int32_t> GridOf(const std::vector<std::int32_t>& fileValues) {
    std::vector<std::int32_t> cells(GridCellCount, 0);
    for (std::size_t k = 0; k < fileValues.size() && k < cells.size(); ++k) {
        const int x = static_cast<int>(k) / data::GridRows;
        const int y = data::GridRows - 1 - static_cast<int>(k) % data::GridRows;
        cells[static_cast<std::size_t>(data::CellIndex(x, y))] = fileValues[k];
    }
    return cells;
}

// Distinct values with both signs, so that a misplaced cell shows.
std::vector<std::int32_t> SomeValues(int count) {
    std::vector<std::int32_t> values;
    for (int k = 0; k < count; ++k) {
        values.push_back(static_cast<std::int32_t>((std::int64_t{k} * 7919) % 4001 - 500));
    }
    return values;
}

std::string Join(const std::vector<std::int32_t>& values, const std::string& separator) {
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        text += (k == 0 ? "" : separator) + std::to_string(values[k]);
    }
    return text;
}

class GridFile : public testing::Test {
  protected:
    std::string Write(const std::string& content) {
        const std::string path = (directory_ / "grid.txt").string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ReadReport Read(const std::string& path) {
        return data::ReadElevationGridFile(path, *state, window.progress);
    }
    std::vector<std::int32_t> Cells() const {
        const auto cells = state->ElevationGrid.Cells();
        return {cells.begin(), cells.end()};
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_ = [] {
        // A parameterised case is named "Case/N": a slash would make a folder inside a folder
        // that TearDown, removing only the inner one, would leave behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        auto path =
            std::filesystem::temp_directory_path() /
            ("grid-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + name);
        std::filesystem::create_directories(path);
        return path;
    }();
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
};

// A case's file and the values that land are made only when its test runs: the large ones
// take a moment, and every test program lists every case.
using Content = std::function<std::string()>;
using Values = std::function<std::vector<std::int32_t>()>;

Content Bytes(std::string text) {
    return [text = std::move(text)] { return text; };
}
Values Landing(std::vector<std::int32_t> values) {
    return [values = std::move(values)] { return values; };
}

struct ReadCase {
    const char* name;
    Content content;
    Values cells;  // the file values that land, in file order
    Outcome outcome;
    std::int64_t valuesRead;
    std::int64_t line;
    std::int64_t column;
    std::string text;
};

// Distinct values for a whole grid, made once per program and only when a case needs them.
const std::vector<std::int32_t>& All() {
    static const std::vector<std::int32_t> all = SomeValues(GridCellCount);
    return all;
}

std::vector<std::int32_t> AllButLast() {
    return {All().begin(), All().end() - 1};
}

std::vector<std::int32_t> Signed() {
    auto values = All();
    values[0] = 5;
    values[1] = -7;
    values[2] = 0;
    return values;
}

std::string EverySeparator() {
    static const char* const kSeparators[] = {" ", "\t", "\n", "\r", "\r\n", "\v", "\f", "  \t"};
    std::string mixed = "\n\t ";
    for (std::size_t k = 0; k < All().size(); ++k) {
        mixed += std::to_string(All()[k]) + kSeparators[k % 8];
    }
    return mixed;
}

std::vector<ReadCase> ReadCases() {
    const Values all = [] { return All(); };
    return {
        {"OnePerLine", [] { return Join(All(), "\n") + "\n"; }, all, Outcome::Complete,
         GridCellCount, 0, 0, ""},
        {"AllOnOneLine", [] { return Join(All(), " "); }, all, Outcome::Complete, GridCellCount, 0,
         0, ""},
        {"CrLfLines", [] { return Join(All(), "\r\n") + "\r\n"; }, all, Outcome::Complete,
         GridCellCount, 0, 0, ""},
        {"EverySeparator", EverySeparator, all, Outcome::Complete, GridCellCount, 0, 0, ""},
        {"ExtraValuesIgnored", [] { return Join(SomeValues(GridCellCount + 50), "\n") + " junk"; },
         all, Outcome::Complete, GridCellCount, 0, 0, ""},
        {"PlusSignAndLeadingZeros",
         [] {
             return "+5 -007 000 " + Join({All().begin() + 3, All().end()}, " ");
         },
         Signed, Outcome::Complete, GridCellCount, 0, 0, ""},
        {"Fraction", Bytes("12.5 7"), Landing({12}), Outcome::NotANumber, 1, 1, 3, ".5"},
        {"Commas", Bytes("1,2,3"), Landing({1}), Outcome::NotANumber, 1, 1, 2, ",2,3"},
        {"SignsAndZerosBeforeABadToken", Bytes("+5 -007 000 +0012 -0 x"),
         Landing({5, -7, 0, 12, 0}), Outcome::NotANumber, 5, 1, 22, "x"},
        {"DetachedMinus", Bytes("5 - 5"), Landing({5}), Outcome::NotANumber, 1, 1, 3, "-"},
        {"SignAtEnd", Bytes("5\n-"), Landing({5}), Outcome::NotANumber, 1, 2, 1, "-"},
        {"TrailingMinus", Bytes("4 5-"), Landing({4, 5}), Outcome::NotANumber, 2, 1, 4, "-"},
        {"AtBothLimits", Bytes("2147483647 -2147483648 x"), Landing({INT32_MAX, INT32_MIN}),
         Outcome::NotANumber, 2, 1, 24, "x"},
        {"BeyondTop", Bytes("1\n2 2147483648 3"), Landing({1, 2, INT32_MAX}), Outcome::OutOfRange,
         2, 2, 3, "2147483648"},
        {"BeyondBottom", Bytes("-2147483649"), Landing({INT32_MIN}), Outcome::OutOfRange, 0, 1, 1,
         "-2147483649"},
        {"TooBigQuotedUpToTheOverflowingDigit", Bytes("9 123456789012345678901234567890"),
         Landing({9, INT32_MAX}), Outcome::OutOfRange, 1, 1, 3, "12345678901"},
        {"TwoToThe64WrapsToNothing", Bytes("9 18446744073709551616"), Landing({9, INT32_MAX}),
         Outcome::OutOfRange, 1, 1, 3, "18446744073"},
        {"LongBadTokenCutShort", Bytes("9 abcdefghijklmnopqrstuvwxyz"), Landing({9}),
         Outcome::NotANumber, 1, 1, 3, "abcdefghijklmnopqrst..."},
        {"LoneCarriageReturnsEndLines", Bytes("1\r2\r\n3\n\rq"), Landing({1, 2, 3}),
         Outcome::NotANumber, 3, 5, 1, "q"},
        {"ControlByteMadePrintable", Bytes("1 \x01z"), Landing({1}), Outcome::NotANumber, 1, 1, 3,
         "\\x01z"},
        {"OneValueShort", [] { return Join(AllButLast(), "\n") + "\n"; }, AllButLast,
         Outcome::EndOfFile, GridCellCount - 1, 276996, 1, ""},
    };
}

// Test listings show the case's name rather than its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadTable : public GridFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTable, CellsAndReport) {
    const ReadCase& c = GetParam();
    state->ElevationGrid.Set(491, 0, 99);  // every cell is written, whatever the outcome
    const ReadReport report = Read(Write(c.content()));

    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.valuesRead, c.valuesRead);
    if (c.outcome != Outcome::Complete) {
        EXPECT_EQ(report.line, c.line);
        EXPECT_EQ(report.column, c.column);
        EXPECT_EQ(report.text, c.text);
    }
    EXPECT_EQ(Cells(), GridOf(c.cells()));
    std::vector<int> columns(data::GridColumns);
    std::iota(columns.begin(), columns.end(), 0);
    EXPECT_EQ(window.progress.positions, columns);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTable, testing::ValuesIn(ReadCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The failing cases again, behind a thousand lines of numbers and before more: each token then
// lies well inside the bytes read at once, where the reading loop meets it, not the file's end.
std::vector<ReadCase> FailingCasesWellInside() {
    constexpr int kLead = 1000;
    std::vector<ReadCase> cases;
    for (ReadCase c : ReadCases()) {
        if (c.outcome != Outcome::NotANumber && c.outcome != Outcome::OutOfRange) {
            continue;
        }
        c.content = [content = c.content] {
            return Join(SomeValues(kLead), "\n") + "\n" + content() + "\n" +
                   Join(SomeValues(40), " ");
        };
        c.cells = [cells = c.cells] {
            auto values = SomeValues(kLead);
            const auto tail = cells();
            values.insert(values.end(), tail.begin(), tail.end());
            return values;
        };
        c.valuesRead += kLead;
        c.line += kLead;
        cases.push_back(std::move(c));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WellInside, ReadTable, testing::ValuesIn(FailingCasesWellInside()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GridFile, SampleLandsColumnByColumnFromTheBottom) {
    std::ifstream file(VIEWER_SAMPLE_GRID);
    std::vector<std::int32_t> values;
    for (std::int32_t v = 0; values.size() < GridCellCount && file >> v;) {
        values.push_back(v);
    }
    const ReadReport report = Read(VIEWER_SAMPLE_GRID);
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(Cells(), GridOf(values));
    EXPECT_EQ(state->ElevationGrid(0, 562), values[0]);
    EXPECT_EQ(state->ElevationGrid(0, 0), values[562]);
    EXPECT_EQ(state->ElevationGrid(1, 562), values[563]);
    EXPECT_EQ(state->ElevationGrid(491, 0), values.back());
}

// Tokens cut by the end of a 64 KiB chunk: a sign, a number, a CR LF pair and bad text.
TEST_F(GridFile, TokensAcrossChunkBoundaries) {
    for (const std::size_t padding : {65533u, 65534u, 65535u, 65536u}) {
        const std::string content = std::string(padding, ' ') + "-1234\r\n+56 78";
        const ReadReport report = Read(Write(content + " 12x"));
        EXPECT_EQ(report.outcome, Outcome::NotANumber) << padding;
        EXPECT_EQ(report.valuesRead, 4) << padding;
        EXPECT_EQ(report.line, 2) << padding;
        EXPECT_EQ(report.column, 10) << padding;
        EXPECT_EQ(report.text, "x") << padding;
        EXPECT_EQ(Cells(), GridOf({-1234, 56, 78, 12})) << padding;
    }
}

// Short plain numbers cut at every place by the end of a chunk, and one that ends with it.
TEST_F(GridFile, ShortNumbersAcrossChunkBoundaries) {
    for (const std::size_t cut : {0u, 1u, 2u, 3u, 4u}) {
        const ReadReport report = Read(Write(std::string(65536 - cut, ' ') + "1234 5 67"));
        EXPECT_EQ(report.outcome, Outcome::EndOfFile) << cut;
        EXPECT_EQ(report.valuesRead, 3) << cut;
        EXPECT_EQ(Cells(), GridOf({1234, 5, 67})) << cut;
    }
}

// Every byte value beside the digits of a number, the byte at the start, in the middle and at
// the end of a 64 KiB chunk, after one or four digits (the lengths a fast path may treat apart)
// and before a number's first digit. What a byte does there depends only on its kind.
TEST_F(GridFile, EveryByteBesideADigit) {
    enum class Kind { Digit, Whitespace, Sign, Other };
    const auto kindOf = [](char c) {
        if (c >= '0' && c <= '9') {
            return Kind::Digit;
        }
        if (c == '+' || c == '-') {
            return Kind::Sign;
        }
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        return space ? Kind::Whitespace : Kind::Other;
    };
    const auto printable = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            return std::string(1, c);
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        return std::string(hex);
    };
    constexpr std::size_t kChunk = 65536;
    for (const std::size_t place : {std::size_t{1000}, kChunk - 1, kChunk}) {
        for (const std::string before : {"", "7", "1234"}) {
            for (int byte = 0; byte < 256; ++byte) {
                const char c = static_cast<char>(byte);
                // The byte at `place`, the digits `before` it (none: the byte starts a token),
                // and a number after, so that the token does not end the file.
                const std::string content =
                    std::string(place - before.size(), ' ') + before + c + "56 8";
                // A file that gives no value leaves the grid as it was: all 0 here.
                const auto held = state->ElevationGrid.Overwrite();
                std::fill(held.begin(), held.end(), 0);
                const ReadReport report = Read(Write(content));
                const std::string what = "byte " + std::to_string(byte) + " after \"" + before +
                                         "\" at " + std::to_string(place);
                std::vector<std::int32_t> values;
                if (!before.empty()) {
                    values.push_back(std::stoi(before));
                }
                std::string quote;
                switch (kindOf(c)) {
                    case Kind::Digit:
                        values = {std::stoi(before + c + "56"), 8};
                        break;
                    case Kind::Whitespace:
                        values.insert(values.end(), {56, 8});
                        break;
                    case Kind::Sign:
                        values.insert(values.end(), {c == '-' ? -56 : 56, 8});
                        break;
                    case Kind::Other:
                        quote = printable(c) + "56";
                        break;
                }
                ASSERT_EQ(report.outcome, quote.empty() ? Outcome::EndOfFile : Outcome::NotANumber)
                    << what;
                ASSERT_EQ(report.valuesRead, static_cast<std::int64_t>(values.size())) << what;
                ASSERT_EQ(report.text, quote) << what;
                if (!quote.empty()) {
                    ASSERT_EQ(report.line, 1) << what;
                    ASSERT_EQ(report.column, static_cast<std::int64_t>(place) + 1) << what;
                }
                ASSERT_EQ(Cells(), GridOf(values)) << what;
            }
        }
    }
}

TEST_F(GridFile, NumberStartingInThePreviousChunkIsQuoted) {
    const ReadReport report = Read(Write(std::string(65530, ' ') + "99999999999999"));
    EXPECT_EQ(report.outcome, Outcome::OutOfRange);
    EXPECT_EQ(report.column, 65531);
    EXPECT_EQ(report.text, "9999999999");
}

// A file from which not one number could be read leaves the grid held as it was, and the bar
// where it stood; the report says where the read stopped.
TEST_F(GridFile, NothingReadLeavesTheGridAlone) {
    const struct {
        const char* content;
        Outcome outcome;
        std::int64_t line;
        std::int64_t column;
        std::string text;
    } cases[] = {
        {" \t\n\n  ", Outcome::EndOfFile, 3, 3, ""},
        {"hello 12", Outcome::NotANumber, 1, 1, "hello"},
        {"\n  - 5", Outcome::NotANumber, 2, 3, "-"},
        {"\xEF\xBB\xBF"
         "1 2",
         Outcome::NotANumber, 1, 1, "\\xEF\\xBB\\xBF1"},
    };
    state->ElevationGrid.Set(10, 20, 1234);
    const auto before = Cells();
    for (const auto& c : cases) {
        const ReadReport report = Read(Write(c.content));
        EXPECT_EQ(report.outcome, c.outcome) << c.content;
        EXPECT_EQ(report.valuesRead, 0) << c.content;
        EXPECT_EQ(report.line, c.line) << c.content;
        EXPECT_EQ(report.column, c.column) << c.content;
        EXPECT_EQ(report.text, c.text) << c.content;
        EXPECT_TRUE(report.GridKept()) << c.content;
        EXPECT_EQ(Cells(), before) << c.content;
        EXPECT_TRUE(window.progress.positions.empty()) << c.content;
    }
}

// An XYZ raster's points in whole numbers, one a line: `columns` x `rows` cells of 30 m from
// the north-west, x running along each row (`alongRows`) or y down each column.
std::string XyzPoints(int columns, int rows, bool alongRows, const std::string& lineEnd = "\n") {
    std::string text;
    const int runs = alongRows ? rows : columns;
    const int along = alongRows ? columns : rows;
    for (int run = 0; run < runs; ++run) {
        for (int step = 0; step < along; ++step) {
            const int column = alongRows ? step : run;
            const int row = alongRows ? run : step;
            text += std::to_string(500015 + 30 * column) + " " +
                    std::to_string(3960015 - 30 * row) + " " +
                    std::to_string(200 + (column * 7 + row * 3) % 50) + lineEnd;
        }
    }
    return text;
}

// The sample's numbers, `perLine` to a line.
std::string SampleNumbers(std::size_t perLine) {
    std::ifstream sample(VIEWER_SAMPLE_GRID);
    std::string text;
    std::string number;
    for (std::size_t k = 1; sample >> number; ++k) {
        text += number + (k % perLine == 0 ? "\n" : " ");
    }
    return text;
}

std::string Repeated(const std::string& line, std::size_t times) {
    std::string text;
    for (std::size_t k = 0; k < times; ++k) {
        text += line;
    }
    return text;
}

// What the Open command makes of a file from its first 64 KiB: a grid file only when they hold
// nothing but whole numbers and whitespace, and not in the lines of an XYZ raster's points;
// kernel files, empty files, pipes and devices are refused before any read.
TEST_F(GridFile, ClassifiedByTheirFirst64KiB) {
    using data::FileKind;
    const std::string ones(data::kClassifiedBytes - 2, '1');
    std::ifstream sampleFile(VIEWER_SAMPLE_GRID);
    const std::string sample{std::istreambuf_iterator<char>(sampleFile), {}};
    const struct {
        const char* name;
        std::string content;
        FileKind kind;
    } cases[] = {
        {"Numbers", "1 2 3\n", FileKind::GridText},
        {"Signs", "\n  -5 +7\t0", FileKind::GridText},
        {"WhitespaceOnly", " \n\t", FileKind::GridText},
        {"XyzDecimals", "500015.5 3960015.5 312.219465799048\n", FileKind::Other},
        {"Exponent", "12 13 1e3", FileKind::Other},
        {"AsciiGridHeader", "ncols 4\nnrows 3\n", FileKind::Other},
        {"DetachedSign", "1 - 2", FileKind::Other},
        {"SignInside", "5+3", FileKind::Other},
        {"SignAtEnd", "1 2 -", FileKind::Other},
        {"LetterLate", ones.substr(2) + " 2x", FileKind::Other},
        {"LetterPast64KiB", ones + " 23x", FileKind::GridText},
        {"SignCutAt64KiB", ones + " -5", FileKind::GridText},
        // Whole-number XYZ points, in either order, and cut anywhere at 64 KiB.
        {"XyzAlongRows", XyzPoints(4, 3, true), FileKind::Other},
        {"XyzDownColumns", XyzPoints(4, 3, false), FileKind::Other},
        {"XyzWindowsLineEnds", XyzPoints(4, 3, true, "\r\n"), FileKind::Other},
        {"XyzBlankLinesAround", "\n" + XyzPoints(4, 3, true, "\n\n") + " \t\n", FileKind::Other},
        {"XyzLongRowsCutAt64KiB", XyzPoints(5000, 3, true), FileKind::Other},
        {"XyzNegativeAndSigned", "-90 +10 5\n-60 +10 6\n-30 +10 7\n-90 -20 8\n", FileKind::Other},
        {"XyzThreeLines", "0 0 5\n30 0 6\n60 0 7\n", FileKind::Other},
        // Grid files, however they lay out their lines.
        {"Sample", sample, FileKind::GridText},
        {"SampleThreeToALine", SampleNumbers(3), FileKind::GridText},
        {"SampleTwoToALine", SampleNumbers(2), FileKind::GridText},
        {"NoDataThreeToALine", Repeated("0 0 0\n", 1000) + SampleNumbers(3), FileKind::GridText},
        {"SlopeThreeToALine", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n", FileKind::GridText},
        // Like XYZ points but for one thing.
        {"OnlyOneStep", "0 0 5\n30 0 6\n", FileKind::GridText},
        {"FourNumbersALine", "0 0 5 1\n30 0 6 1\n60 0 7 1\n", FileKind::GridText},
        {"OneLineOfFour", "0 0 5\n30 0 6 7\n60 0 7\n90 0 8\n", FileKind::GridText},
        {"StepChanges", "0 0 5\n30 0 6\n90 0 7\n120 0 8\n", FileKind::GridText},
        {"HeldWithoutAStep", "0 0 5\n0 0 6\n0 0 7\n", FileKind::GridText},
        {"MoreRunsThanSteps", "0 0 1\n1 0 1\n2 0 1\n5 1 1\n6 2 1\n7 3 1\n", FileKind::GridText},
        // The first step overflows 64 bits; wrapped, it would equal the second.
        {"StepBeyond64Bits",
         "-9000000000000000000 0 1\n9000000000000000000 0 1\n8553255926290448384 0 1\n",
         FileKind::GridText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data::ClassifyFile(Write(c.content)), c.kind) << c.name;
    }
    ASSERT_EQ(::mkfifo((directory_ / "pipe").c_str(), 0600), 0);
    for (const std::string& path :
         {Write(""), (directory_ / "pipe").string(), std::string("/proc/self/status"),
          std::string("/sys/kernel/address_bits"), std::string("/dev/zero")}) {
        EXPECT_EQ(data::ClassifyFile(path), FileKind::CannotOpen) << path;
    }
}

TEST_F(GridFile, UnopenableFilesLeaveTheGridAlone) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {(directory_ / "missing.txt").string(), "No such file or directory"},
        {directory_.string(), "Is a directory"},
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {(directory_ / "empty.txt").string(), "the file is empty"},
        {"/proc/self/status",
         "a file the kernel makes up (under /proc or /sys), not a file of data"},
    };
    std::ofstream(directory_ / "empty.txt").flush();
    state->ElevationGrid.Set(10, 20, 1234);
    const auto before = Cells();
    for (const Case& c : cases) {
        const ReadReport report = Read(c.path);
        EXPECT_EQ(report.outcome, Outcome::CannotOpen) << c.path;
        EXPECT_EQ(report.reason, c.reason) << c.path;
        EXPECT_EQ(Cells(), before) << c.path;
        EXPECT_TRUE(window.progress.positions.empty()) << c.path;
    }
}

// The quote is the same wherever the chunks happen to end.
TEST_F(GridFile, QuotesDoNotDependOnChunkEnds) {
    const std::string zeros(70000, '0');
    for (const std::size_t padding : {65520u, 65530u, 65535u}) {
        ReadReport report = Read(Write(std::string(padding, ' ') + "1 x-yz_123456789abcdefgh"));
        EXPECT_EQ(report.text, "x-yz_123456789abcdef...") << padding;
        report = Read(Write(std::string(padding, ' ') + zeros + "4294967296"));
        EXPECT_EQ(report.outcome, Outcome::OutOfRange) << padding;
        EXPECT_EQ(report.text, "00000000000000000000...") << padding;
        report = Read(Write(std::string(padding, ' ') + "-0002147483649"));
        EXPECT_EQ(report.text, "-0002147483649") << padding;
    }
}

// The quote is what the reader took: a file rewritten after the failure does not change it.
TEST_F(GridFile, QuoteIsTheBytesReadNotASecondRead) {
    const std::string path = Write("12 abc 7");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    data::NumberScanner scanner(fd);
    std::int32_t value = 0;
    ASSERT_EQ(scanner.Next(value), data::NumberScanner::Result::Value);
    ASSERT_EQ(scanner.Next(value), data::NumberScanner::Result::NotANumber);
    std::ofstream(path, std::ios::binary) << "12 999 7";
    EXPECT_EQ(scanner.Quote(), "abc");
    ::close(fd);
}

TEST(ReadReportText, NamesFilePlaceAndCount) {
    ReadReport report;
    report.outcome = Outcome::NotANumber;
    report.valuesRead = 12;
    report.line = 3;
    report.column = 7;
    report.text = ".5";
    EXPECT_EQ(data::DescribeReadReport("/tmp/a.txt", report),
              "\"/tmp/a.txt\", line 3, column 7: \".5\" is not a whole number.\n"
              "12 of the 276996 values were read; the remaining cells are set to 0 (no data).");
    report.outcome = Outcome::CannotOpen;
    report.reason = "Permission denied";
    EXPECT_EQ(data::DescribeReadReport("/tmp/a.txt", report),
              "Cannot open \"/tmp/a.txt\": Permission denied.\n"
              "The elevations held before are kept.");
    EXPECT_EQ(data::DescribeReadReport("/tmp/a.txt", ReadReport{}), "");
    report.outcome = Outcome::NotANumber;
    report.valuesRead = 0;
    EXPECT_EQ(data::DescribeReadReport("/tmp/a.txt", report),
              "\"/tmp/a.txt\", line 3, column 7: \".5\" is not a whole number.\n"
              "Not one number could be read: it is not a grid file. The elevations held before "
              "are kept.");
    report.outcome = Outcome::CannotOpen;
    // A byte outside UTF-8 (a Latin-1 name) is escaped too; a valid character is not.
    EXPECT_EQ(data::DescribeReadReport("/tmp/caf\xe9-\xc3\xa9.txt", report),
              "Cannot open \"/tmp/caf\\xE9-\xc3\xa9.txt\": Permission denied.\n"
              "The elevations held before are kept.");
    // A name cannot add lines of its own: control bytes are escaped, other bytes kept.
    EXPECT_EQ(
        data::DescribeReadReport("/tmp/a\nAll 276996 values were read.\x1b[2Jh\xc3\xb6he", report),
        "Cannot open \"/tmp/a\\x0AAll 276996 values were read.\\x1B[2Jh\xc3\xb6he\": "
        "Permission denied.\nThe elevations held before are kept.");
}

// A long name is named by its first 50 and last 70 characters, a character being a whole UTF-8
// sequence or a byte outside one, escaped after the cut; up to 121 characters it stays whole.
TEST(ReadReportText, LongNamesAreCutInTheirMiddle) {
    const std::string e = "\xc3\xa9";  // é
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    const std::string ellipsis = "\xe2\x80\xa6";
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {repeated("a", 121), repeated("a", 121)},
        {repeated("a", 122), repeated("a", 50) + ellipsis + repeated("a", 70)},
        {repeated(e, 200), repeated(e, 50) + ellipsis + repeated(e, 70)},
        {repeated("\xe9", 130), repeated("\\xE9", 50) + ellipsis + repeated("\\xE9", 70)},
        {"/" + repeated("\n", 200) + "z",
         "/" + repeated("\\x0A", 49) + ellipsis + repeated("\\x0A", 69) + "z"},
    };
    ReadReport report;
    report.outcome = Outcome::CannotOpen;
    report.reason = "Permission denied";
    for (const auto& row : rows) {
        EXPECT_EQ(data::DescribeReadReport(row.name, report),
                  "Cannot open \"" + row.shown +
                      "\": Permission denied.\nThe elevations held before are kept.");
    }
}

}  // namespace
