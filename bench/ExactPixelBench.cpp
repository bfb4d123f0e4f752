// A pointer move over the map to the pixel's own elevation on the status line, on the tile
// kept open in its child: from the move to the line showing the value, which must come within
// one 60 Hz frame. Paired in each round with GDAL's own read of the same single pixel, in this
// process, on a dataset kept open, as a reader that needed no child would do.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QWindow>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "SrtmTile.h"
#include "data/ElevationState.h"
#include "origin/RasterView.h"
#include "window/FormSurface.h"
#include "window/Unit1.h"

namespace {

// The window with the tile open, shown on the screen.
struct TileWindow {
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    window::TForm1 form{*state};

    explicit TileWindow(const std::string& tile) {
        form.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        form.show();
        QElapsedTimer waited;
        waited.start();
        while (!(form.windowHandle() && form.windowHandle()->isExposed()) &&
               waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        form.OpenNamedFile(QString::fromStdString(tile));
    }
    template <typename Widget>
    Widget& Find(const char* name) {
        return *form.findChild<Widget*>(QString::fromLatin1(name));
    }
};

void BM_PointerToExactElevationAgainstOnePixelRead(benchmark::State& state) {
    // A tile of its own: other benchmarks may write theirs while this one runs.
    static const std::string path = bench::MakeTile("exact-pixel-tile.tif", false);
    TileWindow window(path);
    auto& surface = window.Find<window::FormSurface>("Surface");
    const QLabel& line = window.Find<QLabel>("StatusLine");
    // An elevation before the cell's size: "...   1234   1 cell = 7.32 pixels".
    const QRegularExpression shown(QStringLiteral("   -?[0-9.]+   1 (cell|pixel) = "));
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    std::vector<double> moves;
    std::vector<double> reads;
    std::vector<double> ratios;
    int round = 0;
    for (auto _ : state) {
        // Cells far apart, never the same pixel twice in a row.
        const QPoint cell(37 + (round * 131) % 400, 29 + (round * 197) % 440);
        ++round;
        const double move = bench::SecondsOf([&] {
            const QPointF at(cell.x() + 0.25, cell.y() + 0.25);
            QMouseEvent event(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&surface, &event);
            QElapsedTimer waited;
            waited.start();
            while ((!line.text().startsWith(
                        QStringLiteral("Cell %1, %2 ").arg(cell.x()).arg(cell.y())) ||
                    !shown.match(line.text()).hasMatch()) &&
                   waited.elapsed() < 2000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
        });
        const origin::Pixel pixel =
            origin::PixelOfCell(window.form.Origin().view, cell.x(), cell.y());
        double value = 0;
        const double read = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(
                GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, static_cast<int>(pixel.x),
                             static_cast<int>(pixel.y), 1, 1, &value, 1, 1, GDT_Float64, 0, 0));
        });
        if (move >= 2) {
            state.SkipWithError("the elevation did not come");
            break;
        }
        moves.push_back(move);
        reads.push_back(read);
        ratios.push_back(move / read);
    }
    GDALClose(dataset);
    constexpr double kFrame = 1.0 / 60;
    state.counters["move_ms"] = bench::Median(moves) * 1e3;
    state.counters["move_p95_ms"] = bench::Quantile(moves, 0.95) * 1e3;
    state.counters["one_pixel_read_ms"] = bench::Median(reads) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["frames_p95"] = bench::Quantile(moves, 0.95) / kFrame;
}
BENCHMARK(BM_PointerToExactElevationAgainstOnePixelRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
