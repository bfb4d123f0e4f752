#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/ElevationState.h"
#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"
#include "platform/MemoryMapSurface.h"
#include "platform/WindowOperations.h"

namespace bench {

class NullProgressBar final : public platform::ProgressBar {
  public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
};

inline std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a sweep touches, doing nothing but keeping the map in memory: the display left out.
struct NullWindow {
    class Field final : public platform::TextField {
      public:
        void SetText(std::string_view) override {}
    };
    class Pump final : public platform::EventPump {
      public:
        void ProcessMessages() override {}
    };
    class Pace final : public platform::SweepPace {
      public:
        void HoldLevel() override {}
    };

    platform::MemoryMapSurface map{data::GridColumns, data::GridRows, 0};
    NullProgressBar progress;
    Field field;
    Pump pump;
    Pace pace;

    platform::SweepControls Sweep() { return {map, field, progress, pump, pace}; }
};

// Seconds that `work` takes, for benchmarks that time several things back to back.
template <typename Work>
double SecondsOf(const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The value that the given share of the values does not exceed.
inline double Quantile(std::vector<double> values, double share) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(
                                         static_cast<double>(values.size() - 1) * share + 0.5);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The median of paired-round ratios: a slow spell of the machine hits both sides of a round,
// and the median leaves out the rounds it hit unevenly.
inline double Median(std::vector<double> values) {
    return Quantile(std::move(values), 0.5);
}

// Per-level times of sweeps: the median, the 99th percentile (a shared machine preempts now
// and then) and the worst.
template <typename State>
void CountLevelTimes(State& state, const std::vector<double>& microseconds) {
    state.counters["median_level_us"] = Quantile(microseconds, 0.5);
    state.counters["p99_level_us"] = Quantile(microseconds, 0.99);
    state.counters["max_level_us"] = *std::max_element(microseconds.begin(), microseconds.end());
}

// The sample grid, read and with its statistics computed, as after an Open.
inline std::unique_ptr<data::ElevationState> LoadSample() {
    auto state = std::make_unique<data::ElevationState>();
    NullProgressBar progress;
    if (!data::ReadElevationGridFile(VIEWER_SAMPLE_GRID, *state, progress).Complete()) {
        throw std::runtime_error("the sample grid does not read completely");
    }
    data::ComputeElevationStatistics(*state);
    return state;
}

}  // namespace bench
