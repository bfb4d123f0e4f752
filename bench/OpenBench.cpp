// Commands on the real window, by default on the offscreen platform: the whole Open (read the
// sample, statistics, chart, rendering, and the repaint that follows) and a whole Flood.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "SkippingOpening.h"
#include "SrtmTile.h"
#include "data/ElevationState.h"
#include "data/StatisticsCommand.h"
#include "render/ElevationRendering.h"
#include "window/Application.h"
#include "window/FormSurface.h"
#include "window/GridOpening.h"
#include "window/PaintBox.h"
#include "window/Unit1.h"

namespace {

// The main window on screen, its Open dialog answered with the sample. It waits until the
// window is exposed: one that is not paints nothing, which would flatter every figure.
class ShownForm {
  public:
    explicit ShownForm(std::chrono::nanoseconds levelHold = std::chrono::nanoseconds::zero(),
                       const QString& file = QStringLiteral(VIEWER_SAMPLE_GRID))
        : form_(*grid_) {
        form_.SetLevelHold(levelHold);
        form_.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        form_.OpenDialog1.AnswerWith([file](const QString&) { return file; });
        form_.show();
        QElapsedTimer waited;
        waited.start();
        while (!(form_.windowHandle() && form_.windowHandle()->isExposed()) &&
               waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    // Presses a button of the window, as a person (and the tests) would.
    void Click(const char* button) { Find<QAbstractButton>(button)->click(); }
    template <typename Widget>
    Widget* Find(const char* name) {
        return form_.findChild<Widget*>(QString::fromLatin1(name));
    }

  private:
    std::unique_ptr<data::ElevationState> grid_ = std::make_unique<data::ElevationState>();
    window::TForm1 form_;
};

// The reader alone, for the whole Open to be judged against in the same run.
void BM_ReadSampleAlone(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullProgressBar progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data::ReadElevationGridFile(VIEWER_SAMPLE_GRID, *grid, progress));
    }
}
BENCHMARK(BM_ReadSampleAlone)->Unit(benchmark::kMillisecond);

// The colour map drawn into the window's own surface (no repaint): the part of an Open that
// turns cells into the screen's pixels.
void BM_RenderElevationOnSurface(benchmark::State& state) {
    const auto grid = bench::LoadSample();
    window::FormSurface surface;
    bench::NullProgressBar progress;
    for (auto _ : state) {
        render::RenderElevation(*grid, surface, progress);
        benchmark::DoNotOptimize(surface.Map().Image().constBits());
    }
}
BENCHMARK(BM_RenderElevationOnSurface)->Unit(benchmark::kMicrosecond);

// The colour map drawn into the window's own surface against a memcpy of a picture of the same
// size, in paired rounds: the counter is the median of the per-round ratios.
void BM_ColourMapToMemcpyInPairedRounds(benchmark::State& state) {
    const auto grid = bench::LoadSample();
    window::FormSurface surface;
    bench::NullProgressBar progress;
    const QImage& picture = surface.Map().Image();
    std::vector<uchar> copy(static_cast<std::size_t>(picture.sizeInBytes()));
    std::vector<double> ratios;
    std::vector<double> drawn;
    std::vector<double> copied;
    for (auto _ : state) {
        const double draw = bench::SecondsOf([&] {
            render::RenderElevation(*grid, surface, progress);
            benchmark::DoNotOptimize(picture.constBits());
        });
        const double memcpy = bench::SecondsOf([&] {
            std::memcpy(copy.data(), picture.constBits(), copy.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
        ratios.push_back(draw / memcpy);
        drawn.push_back(draw);
        copied.push_back(memcpy);
    }
    state.counters["colour_map_us"] = bench::Median(drawn) * 1e6;
    state.counters["memcpy_us"] = bench::Median(copied) * 1e6;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_ColourMapToMemcpyInPairedRounds)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The histogram chart drawn on the window's panel (no repaint): 1500 bars and their labels.
void BM_DrawHistogramChartOnPanel(benchmark::State& state) {
    const auto grid = bench::LoadSample();
    ShownForm form;
    auto& panel = *form.Find<window::PaintBox>("PaintBox1");
    for (auto _ : state) {
        data::DrawHistogramChart(*grid, panel);
        panel.Picture().Flush();
    }
}
BENCHMARK(BM_DrawHistogramChartOnPanel)->Unit(benchmark::kMicrosecond);

// The whole Open, with the command and the repaint that follows it also timed apart.
void BM_OpenSampleOnWindow(benchmark::State& state) {
    ShownForm form;
    double command = 0;
    double repaint = 0;
    for (auto _ : state) {
        command += bench::SecondsOf([&] { form.Click("ButtonOpenFile"); });
        repaint += bench::SecondsOf([&] { QCoreApplication::processEvents(); });
    }
    state.counters["command_us"] = command * 1e6 / static_cast<double>(state.iterations());
    state.counters["repaint_us"] = repaint * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenSampleOnWindow)->Unit(benchmark::kMillisecond);

// The whole Open against the reader alone in paired rounds (see BenchSupport.h): the counter is
// the median of the per-round ratios, steadier on a shared machine than two separate figures.
void BM_OpenToReaderInPairedRounds(benchmark::State& state) {
    ShownForm form;
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullProgressBar progress;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double reader = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(
                data::ReadElevationGridFile(VIEWER_SAMPLE_GRID, *grid, progress));
        });
        const double open = bench::SecondsOf([&] {
            form.Click("ButtonOpenFile");
            QCoreApplication::processEvents();
        });
        ratios.push_back(open / reader);
    }
    state.counters["open_to_reader"] = bench::Median(ratios);
}
BENCHMARK(BM_OpenToReaderInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(200);

// Opening an SRTM-size tile (3601 x 3601 GeoTIFF) in the viewer, from the click to the picture:
// the converter child opens it and sends its whole view. Paired in each
// round with its baseline: gdal_translate of the tile to 492 x 492 (what the converter makes
// of a square raster) plus the viewer's Open of a grid file of the same cells.
void BM_OpenRasterTileAgainstTranslateAndOpen(benchmark::State& state) {
    const QString tile = QString::fromStdString(bench::Tile());
    const std::string grid = (bench::Folder() / "tile-grid.txt").string();
    const std::string asc = (bench::Folder() / "tile.asc").string();
    if (std::system(
            (std::string(CONVERTER_PROGRAM) + " -q " + bench::Tile() + " " + grid).c_str()) != 0) {
        state.SkipWithError("the converter failed");
        return;
    }
    ShownForm raster(std::chrono::nanoseconds::zero(), tile);
    ShownForm text(std::chrono::nanoseconds::zero(), QString::fromStdString(grid));
    const std::string translate =
        "gdal_translate -q -outsize 492 492 -r average -of AAIGrid " + bench::Tile() + " " + asc;
    std::vector<double> ratios;
    double openRaster = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double viewer = bench::SecondsOf([&] {
            raster.Click("ButtonOpenFile");
            QCoreApplication::processEvents();
        });
        const double other = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(std::system(translate.c_str()));
            text.Click("ButtonOpenFile");
            QCoreApplication::processEvents();
        });
        openRaster += viewer;
        baseline += other;
        ratios.push_back(viewer / other);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["open_raster_ms"] = openRaster * 1e3 / rounds;
    state.counters["translate_and_open_ms"] = baseline * 1e3 / rounds;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_OpenRasterTileAgainstTranslateAndOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// A view step on the tile kept open in its child: a full-resolution 492 x 563 window, from the
// request to the cells in the grid. Paired in each round with GDAL's own RasterIO of the same
// window at the same size, in this process, on a dataset kept open. Both alternate between
// windows far apart, and both keep GDAL's block cache. Arg 1: the tile declares no data, as
// real tiles do. GDAL reads row by row into 32-bit whole numbers, as a plain reader would.
void BM_ViewStepAgainstRasterIOInPairedRounds(benchmark::State& state) {
    const std::string& path = state.range(0) == 1 ? bench::TileWithNoData() : bench::Tile();
    const QString tile = QString::fromStdString(path);
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    const window::GridOpening::Presenter& skip = opened.skip;
    opening.Open(tile);
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(data::GridCellCount));
    const double corners[][2] = {{100, 200}, {3000, 2900}, {1500, 40}, {20, 3000}};
    std::vector<double> ratios;
    std::vector<double> viewerSteps;
    std::vector<double> gdalSteps;
    std::size_t round = 0;
    for (auto _ : state) {
        const double* corner = corners[round++ % std::size(corners)];
        const origin::View view{corner[0], corner[1], 1, 1, data::GridColumns, data::GridRows};
        const double viewer = bench::SecondsOf([&] { opening.ShowView(view, skip); });
        const double gdal = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(
                GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, static_cast<int>(corner[0]),
                             static_cast<int>(corner[1]), data::GridColumns, data::GridRows,
                             pixels.data(), data::GridColumns, data::GridRows, GDT_Int32, 0, 0));
        });
        ratios.push_back(viewer / gdal);
        viewerSteps.push_back(viewer);
        gdalSteps.push_back(gdal);
    }
    GDALClose(dataset);
    state.counters["step_ms"] = bench::Median(viewerSteps) * 1e3;
    state.counters["rasterio_ms"] = bench::Median(gdalSteps) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_ViewStepAgainstRasterIOInPairedRounds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Arg(0)
    ->Arg(1);

// A wheel step over the map, as a person turns it (the view read, the colour picture drawn
// again and shown), paired in each round with opening the same tile from the click. Run with
// QT_QPA_PLATFORM=xcb in an X server for the real screen.
void BM_WheelStepAgainstOpenInPairedRounds(benchmark::State& state) {
    ShownForm form(std::chrono::nanoseconds::zero(), QString::fromStdString(bench::Tile()));
    auto* surface = form.Find<window::FormSurface>("Surface");
    const auto wheel = [surface](int notches) {
        const QPointF at(200, 250);
        QWheelEvent event(at, surface->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &event);
        QCoreApplication::processEvents();
    };
    std::vector<double> ratios;
    double steps = 0;
    for (auto _ : state) {
        const double open = bench::SecondsOf([&] {
            form.Click("ButtonOpenFile");
            QCoreApplication::processEvents();
        });
        wheel(1);  // into the tile: the next step is to full resolution and back
        wheel(1);
        const double step = bench::SecondsOf([&] { wheel(1); });
        steps += step;
        ratios.push_back(step / open);
    }
    state.counters["wheel_step_ms"] = steps * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_WheelStepAgainstOpenInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(15);

// The peak memory of the window's converter child, in MB (VmHWM), or 0 without one.
double ChildPeakMegabytes() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool mine = false;
        double peak = 0;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) {
                mine = std::stol(line.substr(5)) == ::getpid();
            } else if (line.rfind("VmHWM:", 0) == 0) {
                peak = std::stod(line.substr(6)) / 1024;
            }
        }
        if (mine && peak > 0) {
            return peak;
        }
    }
    return 0;
}

// A 40000 x 40000 raster from the click to the whole raster on the screen, with overviews (a
// Cloud-Optimized GeoTIFF: GDAL reads a small overview) and without (every pixel is read,
// strip by strip), with the child's peak memory.
void BM_OpenLargeRaster(benchmark::State& state) {
    const bool overviews = state.range(0) == 1;
    ShownForm form(std::chrono::nanoseconds::zero(),
                   QString::fromStdString(bench::LargeRaster(overviews)));
    for (auto _ : state) {
        form.Click("ButtonOpenFile");
        QCoreApplication::processEvents();
    }
    state.counters["child_peak_mb"] = ChildPeakMegabytes();
    state.SetLabel(overviews ? "with overviews" : "without overviews");
}
BENCHMARK(BM_OpenLargeRaster)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole Flood on the window without the pace: every level drawn, shown and its events
// pumped. Run it with QT_QPA_PLATFORM=xcb in an X server to time the real screen.
void BM_FloodOnWindow(benchmark::State& state) {
    ShownForm form;
    form.Click("ButtonOpenFile");
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form.Click("ButtonFlood");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FloodOnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each level of a Flood on the window, without the pace: from one level's text in the elevation
// field to the next, the level drawn, shown and its events pumped. The limit is the 4 ms that
// a level is held on the screen.
void BM_FloodLevelTimesOnWindow(benchmark::State& state) {
    ShownForm form;
    form.Click("ButtonOpenFile");
    QCoreApplication::processEvents();
    std::vector<double> levels;
    QElapsedTimer sinceLevel;
    QObject::connect(form.Find<QLineEdit>("EditElevation"), &QLineEdit::textChanged, [&] {
        levels.push_back(static_cast<double>(sinceLevel.nsecsElapsed()) * 1e-3);
        sinceLevel.start();
    });
    for (auto _ : state) {
        sinceLevel.start();
        form.Click("ButtonFlood");
        QCoreApplication::processEvents();
    }
    bench::CountLevelTimes(state, levels);
}
BENCHMARK(BM_FloodLevelTimesOnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole Flood as the user sees it, each level held 4 ms on the screen. Also counts how many
// levels reach the screen in each frame of a 60 Hz display.
void BM_PacedFloodOnWindow(benchmark::State& state) {
    ShownForm form(std::chrono::milliseconds(4));
    form.Click("ButtonOpenFile");
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        form.Click("ButtonFlood");
        QCoreApplication::processEvents();
    }
    constexpr double kLevels = 750;
    constexpr double kFrame = 1.0 / 60;
    const double seconds =
        static_cast<double>(timer.nsecsElapsed()) * 1e-9 / static_cast<double>(state.iterations());
    state.counters["levels_per_frame"] = kLevels / (seconds / kFrame);
}
BENCHMARK(BM_PacedFloodOnWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

// The relief drawings on the window over the whole one-degree tile, each drawn by its key and
// shown: the view's ring is read once, the first time.
void BM_ReliefDrawingOnWindow(benchmark::State& state) {
    ShownForm form(std::chrono::nanoseconds::zero(), QString::fromStdString(bench::Tile()));
    form.Click("ButtonOpenFile");
    const auto& kind = window::TForm1::DrawingKinds()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kind.name);
    auto* window = form.Find<QWidget>("Surface")->window();
    for (auto _ : state) {
        QTest::keyClick(window, kind.key.key(), kind.key.keyboardModifiers());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReliefDrawingOnWindow)->DenseRange(3, 8)->Unit(benchmark::kMillisecond);

// A change of a value in the Light window: the relief drawn again and shown.
void BM_LightChangeOnWindow(benchmark::State& state) {
    ShownForm form(std::chrono::nanoseconds::zero(), QString::fromStdString(bench::Tile()));
    form.Click("ButtonOpenFile");
    auto* window = form.Find<QWidget>("Surface")->window();
    QTest::keyClick(window, window::TForm1::kLightDialogKey.key(),
                    window::TForm1::kLightDialogKey.keyboardModifiers());
    auto* azimuth = form.Find<QDoubleSpinBox>("LightAzimuth");
    double value = 0;
    for (auto _ : state) {
        value = value >= 350 ? 0 : value + 10;
        azimuth->setValue(value);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LightChangeOnWindow)->Unit(benchmark::kMillisecond);

// A wheel step with Sun UL drawn (the view read, its ring read, the relief drawn and shown),
// paired in each round with opening the same tile from the click.
void BM_WheelStepWithReliefAgainstOpenInPairedRounds(benchmark::State& state) {
    ShownForm form(std::chrono::nanoseconds::zero(), QString::fromStdString(bench::Tile()));
    auto* surface = form.Find<window::FormSurface>("Surface");
    const auto wheel = [surface](int notches) {
        const QPointF at(200, 250);
        QWheelEvent event(at, surface->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &event);
        QCoreApplication::processEvents();
    };
    std::vector<double> ratios;
    double steps = 0;
    for (auto _ : state) {
        const double open = bench::SecondsOf([&] {
            form.Click("ButtonOpenFile");
            QCoreApplication::processEvents();
        });
        form.Click("ButtonSunUL");
        wheel(1);
        wheel(1);
        const double step = bench::SecondsOf([&] { wheel(1); });
        steps += step;
        ratios.push_back(step / open);
    }
    state.counters["wheel_step_ms"] = steps * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_WheelStepWithReliefAgainstOpenInPairedRounds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    window::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
