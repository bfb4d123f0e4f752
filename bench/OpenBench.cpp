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

// The main window on screen, its Open dialog answered with the sample. It waits until the
// window is exposed: one that is not paints nothing, which would flatter every figure.
class ShownForm {
  public:
    ShownForm() : form_(*grid_) {
        form_.OpenDialog1.AnswerWith(
            [](const QString&) { return QStringLiteral(VIEWER_SAMPLE_GRID); });
        form_.show();
        QElapsedTimer waited;
        waited.start();
        while (!(form_.windowHandle() && form_.windowHandle()->isExposed()) &&
               waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    window::TForm1& operator*() { return form_; }
    window::TForm1* operator->() { return &form_; }

  private:
    std::unique_ptr<data::ElevationState> grid_ = std::make_unique<data::ElevationState>();
    window::TForm1 form_;
};

void BM_OpenSampleOnWindow(benchmark::State& state) {
    ShownForm form;
    for (auto _ : state) {
        form->ButtonOpenFileClick();
        QCoreApplication::processEvents();  // the repaint of what was drawn
    }
}
BENCHMARK(BM_OpenSampleOnWindow)->Unit(benchmark::kMillisecond);

// A whole Flood as the user sees it: every level drawn, shown and its events pumped. Run it
// with QT_QPA_PLATFORM=xcb in an X server to time the real screen.
void BM_FloodOnWindow(benchmark::State& state) {
    ShownForm form;
    form->ButtonOpenFileClick();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form->ButtonFloodClick();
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
