// Writes the map that the libraries compute after opening a grid file (statistics, then the
// colour rendering) as a binary PPM, for comparison with a screenshot of the real program.

#include <cstdio>
#include <fstream>
#include <memory>

#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"
#include "platform/MemoryMapSurface.h"
#include "render/ElevationRendering.h"

namespace {

class NoProgress final : public platform::ProgressBar {
  public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GRID_FILE OUT.ppm\n", argv[0]);
        return 2;
    }
    auto state = std::make_unique<data::ElevationState>();
    NoProgress progress;
    if (!data::ReadElevationGridFile(argv[1], *state, progress).Complete()) {
        std::fprintf(stderr, "%s does not read completely\n", argv[1]);
        return 1;
    }
    data::ComputeElevationStatistics(*state);
    platform::MemoryMapSurface map(data::GridColumns, data::GridRows, 0);
    render::RenderElevation(*state, map, progress);

    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << data::GridColumns << ' ' << data::GridRows << "\n255\n";
    for (int y = 0; y < data::GridRows; ++y) {
        for (int x = 0; x < data::GridColumns; ++x) {
            const platform::Color c = map.Pixel(x, y);
            out.put(static_cast<char>(platform::RedOf(c)));
            out.put(static_cast<char>(platform::GreenOf(c)));
            out.put(static_cast<char>(platform::BlueOf(c)));
        }
    }
    return out ? 0 : 1;
}
