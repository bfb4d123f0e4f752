#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/ElevationState.h"
#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"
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
