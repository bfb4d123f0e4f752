// A converter child started ahead of the Open: the window's start with and without one, and
// the Open of an SRTM .hgt tile to its first picture with a child waiting, with a child started
// by the Open, and GDAL's own nearest translate of the tile in this process.

#include <benchmark/benchmark.h>
#include <gdal_utils.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "SrtmTile.h"
#include "data/ElevationState.h"
#include "window/Unit1.h"

namespace {

// The events of `milliseconds`, as an idle window takes them.
void Idle(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The time from its making to the first paint of the whole map by the widget it watches.
class FirstPaint final : public QObject {
  public:
    FirstPaint() { clock_.start(); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && seconds_ < 0 &&
            static_cast<QPaintEvent*>(event)->region().contains(
                QRect(0, 0, data::GridColumns, data::GridRows))) {
            seconds_ = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
        }
        return false;
    }
    double Seconds() const { return seconds_; }

  private:
    QElapsedTimer clock_;
    double seconds_ = -1;
};

// The main window from its construction until it is exposed and its first paint is done.
class StartedForm {
  public:
    StartedForm(bool childAhead, const QString& file) : form_(*grid_) {
        form_.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        form_.KeepConverterAhead(childAhead);
        form_.OpenDialog1.AnswerWith([file](const QString&) { return file; });
        form_.show();
        QElapsedTimer waited;
        waited.start();
        while (!(form_.windowHandle() && form_.windowHandle()->isExposed()) &&
               waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
    }
    void Open() {
        form_.findChild<QAbstractButton*>(QStringLiteral("ButtonOpenFile"))->click();
        QCoreApplication::processEvents();
    }
    // Seconds from the click on Open to the map's first paint after it: the first picture a
    // person sees, which may come before the Open has its final cells.
    double OpenToFirstPaint() {
        FirstPaint watch;
        QWidget* map = form_.findChild<QWidget*>(QStringLiteral("Surface"));
        map->installEventFilter(&watch);
        Open();
        map->removeEventFilter(&watch);
        return watch.Seconds();
    }

  private:
    std::unique_ptr<data::ElevationState> grid_ = std::make_unique<data::ElevationState>();
    window::TForm1 form_;
};

// The window's start with a child kept ahead against one without, in paired rounds whose
// order alternates. Each window then idles long enough for its child to start, so that a child
// still linking from one round falls on the next round's start, of either kind.
void BM_StartWithChildAheadAgainstWithout(benchmark::State& state) {
    const QString file = QString::fromStdString(bench::HgtTile());
    std::vector<double> ratios;
    std::vector<double> ahead;
    std::vector<double> without;
    bool aheadFirst = true;
    for (auto _ : state) {
        double times[2] = {0, 0};  // [0] with a child ahead, [1] without
        for (const bool childAhead : {aheadFirst, !aheadFirst}) {
            std::unique_ptr<StartedForm> form;
            times[childAhead ? 0 : 1] =
                bench::SecondsOf([&] { form = std::make_unique<StartedForm>(childAhead, file); });
            Idle(400);
        }
        aheadFirst = !aheadFirst;
        ahead.push_back(times[0]);
        without.push_back(times[1]);
        ratios.push_back(times[0] / times[1]);
    }
    state.counters["start_ahead_ms"] = bench::Median(ahead) * 1e3;
    state.counters["start_without_ms"] = bench::Median(without) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_StartWithChildAheadAgainstWithout)->Unit(benchmark::kMillisecond)->Iterations(20);

// GDAL's translate of the tile to the map's size by its nearest pixels, into memory, with the
// open and close of the tile: what a quick viewer pays for a first picture.
void TranslateNearest(const std::string& path) {
    GDALDatasetH source = GDALOpen(path.c_str(), GA_ReadOnly);
    const char* const arguments[] = {"-of",      "MEM", "-r",  "nearest",
                                     "-outsize", "492", "492", nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH made = GDALTranslate("", source, options, nullptr);
    GDALTranslateOptionsFree(options);
    GDALClose(made);
    GDALClose(source);
}

// The Open of the .hgt from the click to the first picture on the window: with a child waiting
// (the window idled before the click, as it does while a person chooses), with a child started
// by the click, and GDAL's nearest translate in this process, in paired rounds.
void BM_OpenHgtWithChildAheadAgainstColdAndTranslate(benchmark::State& state) {
    const std::string& path = bench::HgtTile();
    const QString file = QString::fromStdString(path);
    StartedForm withChild(true, file);
    StartedForm cold(false, file);
    std::vector<double> ahead;
    std::vector<double> started;
    std::vector<double> translate;
    std::vector<double> toTranslate;
    std::vector<double> toCold;
    std::vector<double> firstPaint;
    std::vector<double> paintToTranslate;
    // The child started after an Open links while the window idles, not during the next
    // round's other two.
    for (auto _ : state) {
        const double c = bench::SecondsOf([&] { cold.Open(); });
        const double t = bench::SecondsOf([&] { TranslateNearest(path); });
        Idle(600);
        double painted = 0;
        const double a = bench::SecondsOf([&] { painted = withChild.OpenToFirstPaint(); });
        Idle(600);
        firstPaint.push_back(painted);
        paintToTranslate.push_back(painted / t);
        ahead.push_back(a);
        started.push_back(c);
        translate.push_back(t);
        toTranslate.push_back(a / t);
        toCold.push_back(a / c);
    }
    state.counters["open_ahead_ms"] = bench::Median(ahead) * 1e3;
    state.counters["open_cold_ms"] = bench::Median(started) * 1e3;
    state.counters["translate_nearest_ms"] = bench::Median(translate) * 1e3;
    state.counters["ahead_to_translate"] = bench::Median(toTranslate);
    state.counters["ahead_to_cold"] = bench::Median(toCold);
    state.counters["first_paint_ms"] = bench::Median(firstPaint) * 1e3;
    state.counters["first_paint_to_translate"] = bench::Median(paintToTranslate);
}
BENCHMARK(BM_OpenHgtWithChildAheadAgainstColdAndTranslate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace
