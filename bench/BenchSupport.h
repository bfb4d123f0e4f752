#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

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
