// Commands on the real window, by default on the offscreen platform: the whole Open (read the
// sample, statistics, chart, rendering, and the repaint that follows) and a whole Flood.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <memory>

#include "data/ElevationState.h"
#include "window/Application.h"
#include "window/Unit1.h"

namespace {

// A window that is not yet exposed paints nothing, which would flatter every figure.
void WaitUntilExposed(QWidget& form) {
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void BM_OpenSampleOnWindow(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    window::TForm1 form(*grid);
    form.OpenDialog1.AnswerWith([](const QString&) { return QStringLiteral(VIEWER_SAMPLE_GRID); });
    form.show();
    WaitUntilExposed(form);
    for (auto _ : state) {
        form.ButtonOpenFileClick();
        QCoreApplication::processEvents();  // the repaint of what was drawn
    }
}
BENCHMARK(BM_OpenSampleOnWindow)->Unit(benchmark::kMillisecond);

// A whole Flood as the user sees it: every level drawn, shown and its events pumped. Run it
// with QT_QPA_PLATFORM=xcb in an X server to time the real screen.
void BM_FloodOnWindow(benchmark::State& state) {
    auto grid = std::make_unique<data::ElevationState>();
    window::TForm1 form(*grid);
    form.OpenDialog1.AnswerWith([](const QString&) { return QStringLiteral(VIEWER_SAMPLE_GRID); });
    form.show();
    WaitUntilExposed(form);
    form.ButtonOpenFileClick();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form.ButtonFloodClick();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FloodOnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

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
