// The whole Open command on the real window (offscreen platform): read the sample, statistics,
// chart, rendering, and the repaint of the window that follows.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <memory>

#include "data/ElevationState.h"
#include "window/Application.h"
#include "window/Unit1.h"

namespace {

void BM_OpenSampleOnWindow(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    window::TForm1 form(*grid);
    form.OpenDialog1.AnswerWith(
        [](const QString&) { return QStringLiteral(VIEWER_SAMPLE_GRID); });
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form.ButtonOpenFileClick();
        QCoreApplication::processEvents();  // the repaint of what was drawn
    }
}
BENCHMARK(BM_OpenSampleOnWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    window::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
