// Files that a careless reader would crash, hang or drown on. Each must end promptly with the
// outcome the reader decides, having read no more of the file than it needed.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "data/GridFileReader.h"
#include "fakes/RecordingWindow.h"

namespace {

using Outcome = data::ReadReport::Outcome;

// Bytes this process has read through read() so far.
std::int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

std::string ValidGrid() {
    std::string text;
    for (int k = 0; k < data::GridCellCount; ++k) {
        text += std::to_string(k % 1000) + (k % data::GridRows == data::GridRows - 1 ? "\n" : " ");
    }
    return text;
}

struct HostileCase {
    const char* name;
    // Writes the file at the given path.
    std::function<void(const std::string&)> make;
    Outcome outcome;
    std::int64_t valuesRead;
    std::int32_t firstCell;                     // cell (0, 562), where the first value lands
    std::string text;                           // the quote, for NotANumber and OutOfRange
    std::int64_t mostBytesRead;                 // how much of the file the read may take in
    const char* path = nullptr;                 // a system file instead of the one made
    const char* reason = "not a regular file";  // for CannotOpen
    bool plusGrid = false;                      // mostBytesRead comes after a whole grid
};

// A named pipe that nobody writes to: a blocking open() would wait for a writer for ever.
void MakePipe(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// A socket file, left behind by a server that has gone.
void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
std::function<void(const std::string&)> Text(std::string text) {
    return [text](const std::string& path) { WriteText(path, text); };
}

constexpr std::int64_t kChunk = 64 * 1024;
// Every cell of the grid held before the read; a file that gives no value leaves them all.
constexpr std::int32_t kHeld = 9;
constexpr const char* kKernelFile =
    "a file the kernel makes up (under /proc or /sys), not a file of data";
// The valid grid's size, worked out when a case first needs it.
std::int64_t GridBytes() {
    static const auto bytes = static_cast<std::int64_t>(ValidGrid().size());
    return bytes;
}

std::vector<HostileCase> HostileCases() {
    const std::string zeros(2 * kChunk + 7, '0');
    return {
        {"WhitespaceOnly", Text(" \t\r\n\v\f \n"), Outcome::EndOfFile, 0, kHeld, "", kChunk},
        {"GridThenTwoGigabytesOfSparseTail",
         [](const std::string& path) {
             WriteText(path, ValidGrid());
             std::filesystem::resize_file(path, std::uintmax_t{2} << 30);
         },
         Outcome::Complete, data::GridCellCount, 0, "", kChunk, nullptr, "", true},
        // Four chunks of digits show the bound as well as a hundred megabytes did.
        {"LongRunOfDigits",
         [](const std::string& path) { WriteText(path, "7 " + std::string(4 * kChunk, '9')); },
         Outcome::OutOfRange, 1, 7, "9999999999", kChunk},
        {"NulByte", Text(std::string("1 \0 2", 5)), Outcome::NotANumber, 1, 1, "\\x00", kChunk},
        {"FFByte", Text("1\n\xff\xff"), Outcome::NotANumber, 1, 1, "\\xFF\\xFF", kChunk},
        {"Utf8ByteOrderMark",
         Text("\xEF\xBB\xBF"
              "1 2"),
         Outcome::NotANumber, 0, kHeld, "\\xEF\\xBB\\xBF1", kChunk},
        {"Utf16Text",
         Text(std::string("1\0 \0"
                          "2\0",
                          6)),
         Outcome::NotANumber, 1, 1, "\\x00", kChunk},
        {"NoBreakSpace",
         Text("1\xC2\xA0"
              "2"),
         Outcome::NotANumber, 1, 1, "\\xC2\\xA02", kChunk},
        {"FullWidthDigits", Text("\xEF\xBC\x91\xEF\xBC\x92"), Outcome::NotANumber, 0, kHeld,
         "\\xEF\\xBC\\x91\\xEF\\xBC\\x92", kChunk},
        {"PlusMinus", Text("+-5"), Outcome::NotANumber, 0, kHeld, "+-5", kChunk},
        {"Exponent", Text("1e3"), Outcome::NotANumber, 1, 1, "e3", kChunk},
        {"HexPrefix", Text("0x1F"), Outcome::NotANumber, 1, 0, "x1F", kChunk},
        // Kernel files, and what calls itself a file but has a size of 0, are refused before
        // a byte is read: a read of /proc/kmsg consumes the kernel's messages.
        {"ProcessMemory", [](const std::string&) {}, Outcome::CannotOpen, 0, kHeld, "", 0,
         "/proc/self/mem", kKernelFile},
        {"ProcFile", [](const std::string&) {}, Outcome::CannotOpen, 0, kHeld, "", 0,
         "/proc/self/status", kKernelFile},
        {"SysFile", [](const std::string&) {}, Outcome::CannotOpen, 0, kHeld, "", 0,
         "/sys/kernel/address_bits", kKernelFile},
        {"EmptyFile", Text(""), Outcome::CannotOpen, 0, kHeld, "", 0, nullptr, "the file is empty"},
        // Not regular files: refused without blocking or reading (a socket cannot be opened).
        {"NamedPipeWithoutWriter", MakePipe, Outcome::CannotOpen, 0, kHeld, "", 0},
        {"Socket", MakeSocket, Outcome::CannotOpen, 0, kHeld, "", 0, nullptr,
         "No such device or address"},
        {"EndlessZeroDevice", [](const std::string&) {}, Outcome::CannotOpen, 0, kHeld, "", 0,
         "/dev/zero"},
        {"EndlessRandomDevice", [](const std::string&) {}, Outcome::CannotOpen, 0, kHeld, "", 0,
         "/dev/urandom"},
        // Zeros across two chunk ends before each number: passed, not kept.
        {"ManyLeadingZeros", Text(zeros + "5 " + zeros + "4294967296"), Outcome::OutOfRange, 1, 5,
         "00000000000000000000...", 2 * static_cast<std::int64_t>(zeros.size()) + kChunk},
    };
}

// Test listings show the case's name rather than its bytes.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileFiles : public testing::TestWithParam<HostileCase> {
  protected:
    void SetUp() override { std::filesystem::remove(path_); }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_ = (std::filesystem::temp_directory_path() /
                         ("hostile-" + std::to_string(::getpid()) + ".txt"))
                            .string();
};

TEST_P(HostileFiles, EndPromptlyWithTheirOutcome) {
    const HostileCase& c = GetParam();
    c.make(path_);
    auto state = std::make_unique<data::ElevationState>();
    const auto held = state->ElevationGrid.Overwrite();
    std::fill(held.begin(), held.end(), kHeld);
    fakes::RecordingProgressBar progress;

    const std::int64_t before = BytesReadSoFar();
    const data::ReadReport report =
        data::ReadElevationGridFile(c.path ? c.path : path_, *state, progress);
    const std::int64_t bytesRead = BytesReadSoFar() - before;

    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.valuesRead, c.valuesRead);
    EXPECT_EQ(state->ElevationGrid(0, data::GridRows - 1), c.firstCell);
    EXPECT_EQ(report.text, c.text);
    constexpr std::int64_t kCounterItself = 4096;  // reading /proc/self/io counts too
    EXPECT_LE(bytesRead, c.mostBytesRead + (c.plusGrid ? GridBytes() : 0) + kCounterItself);
    if (c.outcome == Outcome::CannotOpen) {
        EXPECT_EQ(report.reason, c.reason);
    }
    // A file that gives not one value leaves the grid held, and the bar, as they were.
    if (c.firstCell == kHeld) {
        const auto cells = state->ElevationGrid.Cells();
        EXPECT_EQ(std::count(cells.begin(), cells.end(), kHeld), data::GridCellCount);
        EXPECT_TRUE(progress.positions.empty());
    } else {
        EXPECT_EQ(progress.positions.size(), static_cast<std::size_t>(data::GridColumns));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, testing::ValuesIn(HostileCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
