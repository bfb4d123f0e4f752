#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <memory>

#include "BenchSupport.h"
#include "data/ElevationState.h"
#include "window/GridOpening.h"

namespace bench {

// The window's own opening of rasters, running the build's converter, as a benchmark drives
// it: a failure it tells skips the benchmark with its message.
struct SkippingOpening {
    explicit SkippingOpening(benchmark::State& state)
        : skip([&state](const QString& message) {
              state.SkipWithError(message.toStdString().c_str());
          }),
          opening(*grid, window.progress, skip) {
        opening.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
    }

    std::unique_ptr<data::ElevationState> grid = std::make_unique<data::ElevationState>();
    NullWindow window;
    window::GridOpening::Presenter skip;
    window::GridOpening opening;
};

}  // namespace bench
