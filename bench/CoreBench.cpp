// Reading and rendering the sample grid, each beside the baselines it is judged against.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/MemoryMapSurface.h"
#include "render/ElevationRendering.h"

namespace {

constexpr std::int64_t kImageBytes = std::int64_t{data::GridCellCount} * 4;

void SetFileBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

void BM_ReadGridFile(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullProgressBar progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data::ReadElevationGridFile(VIEWER_SAMPLE_GRID, *grid, progress));
    }
    SetFileBytes(state, bench::ReadWholeFile(VIEWER_SAMPLE_GRID).size());
}
BENCHMARK(BM_ReadGridFile)->Unit(benchmark::kMicrosecond);

void BM_Baseline_Fscanf(benchmark::State& state) {
    std::vector<int> cells(data::GridCellCount);
    for (auto _ : state) {
        std::FILE* file = std::fopen(VIEWER_SAMPLE_GRID, "r");
        for (int& cell : cells) {
            if (std::fscanf(file, "%d", &cell) != 1) {
                break;
            }
        }
        std::fclose(file);
        benchmark::DoNotOptimize(cells.data());
    }
    SetFileBytes(state, bench::ReadWholeFile(VIEWER_SAMPLE_GRID).size());
}
BENCHMARK(BM_Baseline_Fscanf)->Unit(benchmark::kMicrosecond);

// std::from_chars over the file already in memory: no I/O at all.
void FromCharsLoop(const std::string& text, std::vector<int>& cells) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int& cell : cells) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
            ++p;
        }
        p = std::from_chars(p, end, cell).ptr;
    }
    benchmark::DoNotOptimize(cells.data());
}

using InMemoryLoop = void (*)(const std::string& text, std::vector<int>& cells);

// A baseline loop over the sample already in memory: no I/O at all.
void BM_Baseline_InMemory(benchmark::State& state, InMemoryLoop loop) {
    const std::string text = bench::ReadWholeFile(VIEWER_SAMPLE_GRID);
    std::vector<int> cells(data::GridCellCount);
    for (auto _ : state) {
        loop(text, cells);
    }
    SetFileBytes(state, text.size());
}

// The plain hand-written loop over the file in memory: skip whitespace, an optional sign,
// digits accumulated in 64 bits, store the value; nothing more (no checks, no report).
void HandLoop(const std::string& text, std::vector<int>& cells) {
    const char* p = text.c_str();
    for (int& cell : cells) {
        while (*p == ' ' || static_cast<unsigned char>(*p - '\t') < 5) {
            ++p;
        }
        const bool negative = *p == '-';
        p += *p == '-' || *p == '+';
        std::int64_t value = 0;
        for (unsigned digit; (digit = static_cast<unsigned char>(*p - '0')) < 10; ++p) {
            value = value * 10 + digit;
        }
        cell = static_cast<int>(negative ? -value : value);
    }
    benchmark::DoNotOptimize(cells.data());
}

BENCHMARK_CAPTURE(BM_Baseline_InMemory, FromChars, FromCharsLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Baseline_InMemory, HandLoop, HandLoop)->Unit(benchmark::kMicrosecond);

// Reading the file alone, in the reader's 64 KiB chunks: the I/O that any reader pays.
void ReadFileOnly() {
    static std::vector<char> buffer(64 * 1024);
    const int fd = ::open(VIEWER_SAMPLE_GRID, O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
}

void BM_Baseline_ReadSyscallsOnly(benchmark::State& state) {
    for (auto _ : state) {
        ReadFileOnly();
    }
    SetFileBytes(state, bench::ReadWholeFile(VIEWER_SAMPLE_GRID).size());
}
BENCHMARK(BM_Baseline_ReadSyscallsOnly)->Unit(benchmark::kMicrosecond);

// The reader against its baselines in paired rounds: each round times the reader, the hand
// loop and from_chars back to back, so that a slow spell of the machine hits all three; the
// counters are the medians of the per-round ratios (reader / baseline).
void BM_ReaderRatiosInPairedRounds(benchmark::State& state) {
    const std::string text = bench::ReadWholeFile(VIEWER_SAMPLE_GRID);
    std::vector<int> cells(data::GridCellCount);
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullProgressBar progress;
    std::vector<double> toHand, toFromChars, toRead;
    for (auto _ : state) {
        const double reader = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(
                data::ReadElevationGridFile(VIEWER_SAMPLE_GRID, *grid, progress));
        });
        toHand.push_back(reader / bench::SecondsOf([&] { HandLoop(text, cells); }));
        toFromChars.push_back(reader / bench::SecondsOf([&] { FromCharsLoop(text, cells); }));
        toRead.push_back(reader / bench::SecondsOf([&] { ReadFileOnly(); }));
    }
    state.counters["reader_to_hand_loop"] = bench::Median(toHand);
    state.counters["reader_to_from_chars"] = bench::Median(toFromChars);
    state.counters["reader_to_read_only"] = bench::Median(toRead);
}
BENCHMARK(BM_ReaderRatiosInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(80);

// The floor: one pass over the bytes in memory, counting where a digit follows whitespace.
void BM_Floor_ByteScanInMemory(benchmark::State& state) {
    const std::string text = bench::ReadWholeFile(VIEWER_SAMPLE_GRID);
    for (auto _ : state) {
        int starts = 0;
        bool space = true;
        for (const char c : text) {
            const bool digit = static_cast<unsigned char>(c - '0') < 10;
            starts += space && digit;
            space = !digit;
        }
        benchmark::DoNotOptimize(starts);
    }
    SetFileBytes(state, text.size());
}
BENCHMARK(BM_Floor_ByteScanInMemory)->Unit(benchmark::kMicrosecond);

void BM_RenderElevation(benchmark::State& state) {
    const auto grid = bench::LoadSample();
    platform::MemoryMapSurface map(data::GridColumns, data::GridRows, 0);
    bench::NullProgressBar progress;
    for (auto _ : state) {
        render::RenderElevation(*grid, map, progress);
        benchmark::DoNotOptimize(map.Pixels().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_RenderElevation)->Unit(benchmark::kMicrosecond);

void BM_ComputeElevationStatistics(benchmark::State& state) {
    const auto grid = bench::LoadSample();
    for (auto _ : state) {
        data::ComputeElevationStatistics(*grid);
        benchmark::DoNotOptimize(grid->ElevationHistogram.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_ComputeElevationStatistics)->Unit(benchmark::kMicrosecond);

void BM_Baseline_MemcpyImage(benchmark::State& state) {
    std::vector<std::uint32_t> source(data::GridCellCount, 1);
    std::vector<std::uint32_t> target(data::GridCellCount);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), static_cast<std::size_t>(kImageBytes));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_Baseline_MemcpyImage)->Unit(benchmark::kMicrosecond);

// A value, 256 MB of one kind of whitespace, then a bad token: the reader skips it all and
// must then place the failure, counting the line breaks it passed. Line breaks against the
// same size of spaces, in paired rounds; the counter is the median ratio (target 1.5 at most).
const std::string& WhitespaceFile(char whitespace) {
    static std::string paths[2];
    std::string& path = paths[whitespace == '\n'];
    if (path.empty()) {
        path = std::string("/tmp/kelmo-bench-whitespace-") + (whitespace == '\n' ? "lf" : "sp");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const std::string block(1 << 20, whitespace);
        std::fputs("1", file);
        for (int mb = 0; mb < 256; ++mb) {
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fputs("x", file);
        std::fclose(file);
    }
    return path;
}

void BM_LineBreaksToSpacesInPairedRounds(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullProgressBar progress;
    const std::string& breaks = WhitespaceFile('\n');
    const std::string& spaces = WhitespaceFile(' ');
    std::vector<double> ratios;
    for (auto _ : state) {
        const double lines = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(data::ReadElevationGridFile(breaks, *grid, progress));
        });
        const double blank = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(data::ReadElevationGridFile(spaces, *grid, progress));
        });
        ratios.push_back(lines / blank);
    }
    state.counters["breaks_to_spaces"] = bench::Median(ratios);
}
BENCHMARK(BM_LineBreaksToSpacesInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
