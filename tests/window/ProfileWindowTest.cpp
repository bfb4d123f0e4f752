// The elevation profile in the window: a left drag on the map draws a line whose profile opens
// in the profile window, sampled from the raster itself (each sample checked against
// gdallocationinfo) or from a grid file's cells; Shift+clicks and a double click make a line
// of several pieces; a click, a short drag and Escape make none. The plot's pointer marks the
// map and the map's the plot; the profile is saved as text read back to the same numbers and
// the plot as PNG and SVG, never over the raster or into a pipe.

#include <sys/stat.h>

#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "FormFixture.h"
#include "RunProgram.h"
#include "ViewerTestMain.h"
#include "window/ProfileController.h"
#include "window/ProfileLine.h"
#include "window/ProfileWindow.h"

namespace {

// A raster 120 x 90 of 30 m pixels in UTM 33N, as an ASCII grid: value(x, y), "-9999" none.
std::string AsciiGrid(const std::function<std::string(int, int)>& value) {
    std::ostringstream text;
    text << "ncols 120\nnrows 90\nxllcorner 500000\nyllcorner " << 4650000 - 90 * 30
         << "\ncellsize 30\nNODATA_value -9999\n";
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            text << value(x, y) << (x + 1 < 120 ? ' ' : '\n');
        }
    }
    return text.str();
}

using testsupport::Run;

std::optional<double> NumberOf(const std::string& field) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// A profile of `count` samples over `length` metres (under 10 km: the plot's distances stay in
// metres), with `value(i)` at sample i (none for no data).
origin::Profile ProfileOf(int count, double length,
                          const std::function<std::optional<double>(int)>& value) {
    origin::Profile profile;
    profile.distanceUnit = "m";
    profile.begins = {count, 1, length, true};
    for (int i = 0; i < count; ++i) {
        profile.samples.push_back({length * i / (count - 1), 0, 0, {}, value(i), {}});
    }
    return profile;
}

// The runs of samples with data, as the points a plot of all of them would draw.
QList<QList<QPointF>> RunsOf(const origin::Profile& profile) {
    QList<QList<QPointF>> runs{{}};
    for (const exchange::ProfileSample& sample : profile.samples) {
        if (sample.value) {
            runs.back().append(QPointF(sample.distance, *sample.value));
        } else if (!runs.back().isEmpty()) {
            runs.append(QList<QPointF>());
        }
    }
    if (runs.back().isEmpty()) {
        runs.removeLast();
    }
    return runs;
}

// Whether every point of `run` has, among `drawn` and less than `width` away along the line,
// one at least as high and one at least as low: the drawn line reaches each peak and pit.
bool KeepsEachSlicesExtremes(const QList<QPointF>& run, const QList<QPointF>& drawn, double width) {
    return std::all_of(run.begin(), run.end(), [&](const QPointF& point) {
        const auto near = [&](const QPointF& d) { return std::abs(d.x() - point.x()) < width; };
        return std::any_of(drawn.begin(), drawn.end(),
                           [&](const QPointF& d) { return near(d) && d.y() >= point.y(); }) &&
               std::any_of(drawn.begin(), drawn.end(),
                           [&](const QPointF& d) { return near(d) && d.y() <= point.y(); });
    });
}

}  // namespace

class ProfileWindowTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QString MakeRaster() {
        const QString source = WriteFile(
            QStringLiteral("hills.asc"), AsciiGrid([](int x, int y) {
                // A void the line crosses, and hills elsewhere.
                if (x >= 40 && x < 50 && y >= 20 && y < 40) {
                    return std::string("-9999");
                }
                return std::to_string(static_cast<int>(800 + 300 * std::sin(x / 9.0) + 7 * y));
            }));
        const QString tiff = files.filePath(QStringLiteral("hills.tif"));
        Run(QStringLiteral("gdal_translate"), {QStringLiteral("-q"), QStringLiteral("-a_srs"),
                                               QStringLiteral("EPSG:32633"), source, tiff});
        return tiff;
    }
    QLabel& StatusLine() const { return *Control<QLabel>("StatusLine"); }
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, Surface().mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(&Surface(), &event);
    }
    // A left drag on the map from `from` to `to`, in steps; `beforeRelease` runs while held.
    void LeftDrag(QPointF from, QPointF to, const std::function<void()>& beforeRelease = {}) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            Send(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton);
        }
        if (beforeRelease) {
            beforeRelease();
        }
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    window::ProfileWindow* Window() { return form->Profile().Window(); }

  private slots:
    void init() { MakeShownRasterForm(); }
    void cleanup() { form.reset(); }

    // The raster opens four cells a pixel. Each sample is gdallocationinfo's value of its
    // pixel, the void a gap, the status line told the length and azimuth while dragging, and
    // the line stays drawn over the map.
    void dragOpensTheProfileOfTheRastersOwnPixels() {
        const QString raster = MakeRaster();
        Open(raster);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QString whileDragging;
        LeftDrag({20.5, 30.5}, {300.5, 200.5}, [&] { whileDragging = StatusLine().text(); });
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // 280 x 170 cells of 7.5 m on the plane, to the east-south-east.
        const double east = 280 * 7.5;
        const double south = 170 * 7.5;
        QCOMPARE(whileDragging, QStringLiteral("Line %1 m, azimuth %2°")
                                    .arg(std::hypot(east, south), 0, 'f', 0)
                                    .arg(180 - std::atan2(east, south) * 180 / M_PI, 0, 'f', 0));
        QVERIFY(Window() != nullptr && Window()->isVisible());
        const origin::Profile& profile = Window()->Profile();
        QVERIFY(profile.begins.geodesic);
        QCOMPARE(profile.begins.step, 1);
        QCOMPARE(static_cast<std::size_t>(profile.begins.count), profile.samples.size());
        QVERIFY(profile.samples.size() > 100);

        QByteArray points;
        for (const auto& sample : profile.samples) {
            points += QByteArray::number(std::floor(sample.column)) + ' ' +
                      QByteArray::number(std::floor(sample.row)) + '\n';
        }
        const QStringList values =
            Run(QStringLiteral("gdallocationinfo"), {QStringLiteral("-valonly"), raster}, points)
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(static_cast<std::size_t>(values.size()), profile.samples.size());
        int gaps = 0;
        for (std::size_t i = 0; i < profile.samples.size(); ++i) {
            const auto& value = profile.samples[i].value;
            const double expected = values[static_cast<int>(i)].toDouble();
            QCOMPARE(value.has_value(), expected != -9999);
            gaps += value ? 0 : 1;
            if (value) {
                QCOMPARE(*value, expected);
            }
        }
        QVERIFY(gaps > 0);
        QVERIFY2(Window()->SummaryText().startsWith(QStringLiteral("Length 24")),
                 qPrintable(Window()->SummaryText()));
        QVERIFY(Window()->SummaryText().contains(QStringLiteral("Steepest slope")));
        auto* overlay = Surface().findChild<window::MapOverlay*>();
        QVERIFY(overlay != nullptr);
        QCOMPARE(overlay->Line().size(), 2U);
    }

    // A click and a drag shorter than four cells leave the readout as it was and open nothing;
    // Escape drops a line being drawn.
    void clicksShortDragsAndEscapeMakeNoLine() {
        Open(MakeRaster());
        QString whileDragging;
        LeftDrag({100.5, 100.5}, {103.0, 102.0}, [&] { whileDragging = StatusLine().text(); });
        // The readout's cell, as before: no line was drawn.
        QVERIFY2(whileDragging.startsWith(QStringLiteral("Cell 103, 102 ")),
                 qPrintable(whileDragging));
        const auto* overlay = Surface().findChild<window::MapOverlay*>();
        QVERIFY(overlay == nullptr || overlay->Line().empty());
        QTest::mouseClick(&Surface(), Qt::LeftButton, {}, QPoint(150, 150));
        QVERIFY(Window() == nullptr);
        QVERIFY(!Text("EditElevation").isEmpty());
        LeftDrag({100.5, 100.5}, {300.5, 120.5},
                 [&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
        QVERIFY(Window() == nullptr);
        QVERIFY(!form->Profile().Tool().Drawing());
        QVERIFY(messages.isEmpty());
    }

    // Shift+clicks add vertices and a double click ends the line: its length runs through them.
    void shiftClicksMakeALineOfSeveralPieces() {
        Open(MakeRaster());
        const QPointF a(20.5, 20.5), b(200.5, 20.5), c(200.5, 300.5);
        Send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        QVERIFY(Window() == nullptr);
        Send(QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Send(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        QVERIFY(Window() != nullptr);
        // 180 + 280 cells of 7.5 m on the grid, a little longer on the ground in this zone.
        const double length = Window()->Profile().begins.length;
        QVERIFY2(std::abs(length - 460 * 7.5) < 460 * 7.5 * 0.002,
                 qPrintable(QString::number(length)));
        QCOMPARE(Surface().findChild<window::MapOverlay*>()->Line().size(), 3U);
    }

    // Over the plot, the sample's place is marked on the map; near the line on the map, the
    // plot marks the sample there.
    void pointersMarkEachOther() {
        Open(MakeRaster());
        LeftDrag({20.5, 30.5}, {300.5, 30.5});
        QVERIFY(Window() != nullptr);
        const origin::Profile& profile = Window()->Profile();
        const std::size_t middle = profile.samples.size() / 2;
        const auto& sample = profile.samples[middle];
        Window()->PointAtDistance(sample.distance);
        QCOMPARE(Window()->MarkedSample(), std::optional(middle));
        const auto* overlay = Surface().findChild<window::MapOverlay*>();
        QVERIFY(overlay->Marker().has_value());
        QCOMPARE((*overlay->Marker())[0], (sample.column - 0) * 4);
        QVERIFY(Window()->SampleText().contains(QStringLiteral("Lon")));

        Send(QEvent::MouseMove, {sample.column * 4, 31.5}, Qt::NoButton, Qt::NoButton);
        QVERIFY(Window()->MarkedSample().has_value());
        QVERIFY(std::abs(profile.samples[*Window()->MarkedSample()].column - sample.column) <= 1);
        Send(QEvent::MouseMove, {200.5, 300.5}, Qt::NoButton, Qt::NoButton);
        QVERIFY(!Window()->MarkedSample().has_value());
    }

    // The text reads back as the samples, with '.' decimals and empty fields for no data; the
    // plot saves as PNG and SVG and copies; nothing is written over the raster or into a pipe.
    void savesFollowThePictureRules() {
        const QString raster = MakeRaster();
        Open(raster);
        LeftDrag({20.5, 100.5}, {300.5, 140.5});
        QVERIFY(Window() != nullptr);
        QStringList failures;
        Window()->TellFailuresWith(
            [&](const QString&, const QString& message) { failures << message; });
        QString answer;
        Window()->AskNamesWith(
            [&](const QString&, const QString&) { return std::optional(answer); });

        QLocale::setDefault(QLocale(QLocale::German));
        answer = files.filePath(QStringLiteral("profile.csv"));
        Window()->SaveCsvClick();
        QLocale::setDefault(QLocale::c());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        std::ifstream csv(answer.toStdString());
        std::string line;
        std::getline(csv, line);
        QCOMPARE(QString::fromStdString(line),
                 QStringLiteral("distance (m),x (m),y (m),longitude (degrees),latitude "
                                "(degrees),elevation (m)"));
        std::size_t read = 0;
        bool anyEmpty = false;
        for (; std::getline(csv, line); ++read) {
            std::vector<std::string> fields;
            std::istringstream row(line + ',');
            for (std::string field; std::getline(row, field, ',');) {
                fields.push_back(field);
            }
            QCOMPARE(fields.size(), 6U);
            const auto& sample = Window()->Profile().samples.at(read);
            QCOMPARE(NumberOf(fields[0]), std::optional(sample.distance));
            QCOMPARE(NumberOf(fields[1]), std::optional(sample.ground.x));
            QCOMPARE(NumberOf(fields[2]), std::optional(sample.ground.y));
            QCOMPARE(NumberOf(fields[3]), std::optional((*sample.lonLat)[0]));
            QCOMPARE(NumberOf(fields[4]), std::optional((*sample.lonLat)[1]));
            QCOMPARE(NumberOf(fields[5]), sample.value);
            anyEmpty = anyEmpty || fields[5].empty();
        }
        QCOMPARE(read, Window()->Profile().samples.size());
        QVERIFY(anyEmpty);

        answer = files.filePath(QStringLiteral("plot.png"));
        Window()->SavePlotClick();
        QImage png(answer);
        QVERIFY(!png.isNull() && png.width() >= 560);
        answer = files.filePath(QStringLiteral("plot.svg"));
        Window()->SavePlotClick();
        QFile svg(answer);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        Window()->CopyPlotClick();
        QCOMPARE(QApplication::clipboard()->image().size(), png.size());
        QVERIFY(failures.isEmpty());
        // A larger window copies a larger plot, the size of the plot shown.
        Window()->resize(Window()->size() + QSize(80, 60));
        Window()->CopyPlotClick();
        const QSize shown = Window()->findChild<QChartView*>()->size();
        QVERIFY(shown.width() > png.width());
        QCOMPARE(QApplication::clipboard()->image().size(), shown);

        QFile original(raster);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        answer = raster;
        Window()->SaveCsvClick();
        QCOMPARE(failures.size(), 1);
        const QString fifo = files.filePath(QStringLiteral("fifo.csv"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        answer = fifo;
        Window()->SaveCsvClick();
        QCOMPARE(failures.size(), 2);
        QFile after(raster);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    // A grid file is sampled from its own cells as 30 m squares.
    void gridFileSamplesItsCells() {
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        LeftDrag({10.5, 10.5}, {310.5, 410.5});
        QVERIFY(Window() != nullptr);
        const origin::Profile& profile = Window()->Profile();
        QCOMPARE(profile.begins.length, 500.0 * 30);
        for (const auto& sample : profile.samples) {
            const int x = static_cast<int>(std::floor(sample.column));
            const int y = static_cast<int>(std::floor(sample.row));
            QCOMPARE(sample.value, std::optional<double>(state->ElevationGrid(x, y)));
        }
        QVERIFY(!Window()->SampleText().contains(QStringLiteral("Lon")));
    }

    // One window shows profiles one after another, with more gaps and fewer: after each, the
    // chart's lines are exactly the runs of samples with data of the profile shown, its dots
    // the samples alone between gaps, nothing is left of the profiles before, and the marker
    // is drawn over them all.
    void aReusedPlotShowsOnlyTheLastProfile() {
        window::ProfileWindow plot(nullptr);
        // '-' no data, '#' data, one sample a character, a metre apart.
        const char* const shapes[] = {"##-###-#-####", "#######", "-#-##--#####-#-##",
                                      "---",           "#-#",     "####-##"};
        for (const char* shape : shapes) {
            origin::Profile profile;
            const int count = static_cast<int>(std::strlen(shape));
            profile.begins = {count, 1, count - 1.0, true};
            QList<QList<QPointF>> runs{{}};
            for (int i = 0; i < count; ++i) {
                const std::optional<double> value =
                    shape[i] == '#' ? std::optional(100.0 + i * i) : std::nullopt;
                profile.samples.push_back({static_cast<double>(i), 0, 0, {}, value, {}});
                if (value) {
                    runs.back().append(QPointF(i, *value));
                } else if (!runs.back().isEmpty()) {
                    runs.append(QList<QPointF>());
                }
            }
            plot.ShowProfile(profile, form->Origin());
            QList<QList<QPointF>> expectedLines;
            QList<QPointF> expectedDots;
            for (const auto& run : runs) {
                if (run.size() > 1) {
                    expectedLines.append(run);
                } else if (run.size() == 1) {
                    expectedDots.append(run.front());
                }
            }
            const auto series = plot.findChild<QChartView*>()->chart()->series();
            QList<QList<QPointF>> lines;
            QList<QPointF> dots;
            for (auto* one : series) {
                if (auto* line = qobject_cast<QLineSeries*>(one); line && line->count() > 0) {
                    lines.append(line->points());
                }
                if (auto* scatter = qobject_cast<QScatterSeries*>(one);
                    scatter && one != series.back()) {
                    dots += scatter->points();
                }
            }
            QCOMPARE(lines, expectedLines);
            QCOMPARE(dots, expectedDots);
            auto* marker = qobject_cast<QScatterSeries*>(series.back());
            QVERIFY(marker != nullptr && marker->count() == 0);
            plot.PointAtDistance(count - 1.0);
            QCOMPARE(marker->count(), shape[count - 1] == '#' ? 1 : 0);
        }
    }

    // A run of more samples than the plot draws is thinned for drawing, keeping the run's ends
    // and, in each slice of the line (an 800th of it), its lowest and highest sample, so the
    // line still reaches every peak and pit; a run of few samples is drawn whole. A gap of no
    // data stays a gap, and a lone sample between gaps a dot.
    void drawnLinesThinLongRunsKeepingEachSlicesExtremes() {
        constexpr double kLength = 9000;
        const auto spiky = [](int i) -> std::optional<double> {
            return 500 + 200 * std::sin(i / 700.0) + (i % 97 == 0 ? 300 : 0) -
                   (i % 89 == 0 ? 250 : 0) + (i % 7) * 0.5;
        };
        const struct {
            const char* name;
            int count;
            std::function<std::optional<double>(int)> value;
            bool thinned;
            int dots;
        } cases[] = {
            {"few samples, drawn whole", 1200, spiky, false, 0},
            {"many samples", 12000, spiky, true, 0},
            {"many samples with gaps and a lone one", 12000,
             [&](int i) -> std::optional<double> {
                 if ((i >= 3000 && i < 3400) || (i >= 7000 && i < 7200 && i != 7100)) {
                     return std::nullopt;
                 }
                 return spiky(i);
             },
             true, 1},
        };
        window::ProfileWindow plot(nullptr);
        for (const auto& c : cases) {
            const QString where = QString::fromLatin1(c.name);
            const origin::Profile profile = ProfileOf(c.count, kLength, c.value);
            plot.ShowProfile(profile, form->Origin());
            QList<QList<QPointF>> lines;
            QList<QScatterSeries*> scatters;
            for (QAbstractSeries* series : plot.findChild<QChartView*>()->chart()->series()) {
                if (auto* line = qobject_cast<QLineSeries*>(series)) {
                    lines.append(line->points());
                } else if (auto* dots = qobject_cast<QScatterSeries*>(series)) {
                    scatters.append(dots);
                }
            }
            QVERIFY2(!scatters.isEmpty(), qPrintable(where));
            QCOMPARE(scatters.front()->count(), c.dots);
            QList<QList<QPointF>> runs = RunsOf(profile);
            runs.removeIf([](const QList<QPointF>& run) { return run.size() == 1; });
            QCOMPARE(lines.size(), runs.size());
            const double slice = kLength / 800;
            for (qsizetype r = 0; r < runs.size(); ++r) {
                const QList<QPointF>& run = runs[r];
                const QList<QPointF>& drawn = lines[r];
                if (!c.thinned) {
                    QCOMPARE(drawn, run);
                    continue;
                }
                QVERIFY2(drawn.size() < run.size() / 3, qPrintable(where));
                QCOMPARE(drawn.front(), run.front());
                QCOMPARE(drawn.back(), run.back());
                // Drawn points are samples of the run, in their order.
                QVERIFY2(std::is_sorted(
                             drawn.begin(), drawn.end(),
                             [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }),
                         qPrintable(where));
                QVERIFY2(std::all_of(drawn.begin(), drawn.end(),
                                     [&](const QPointF& d) { return run.contains(d); }),
                         qPrintable(where));
                QVERIFY2(KeepsEachSlicesExtremes(run, drawn, slice), qPrintable(where));
            }
        }
    }

    // The plot's axes are set in one step each, as Qt's own nice numbers would leave them: a
    // row of profiles shown one after another in one window (an axis keeps its tick count from
    // one to the next), each beside a pair of axes given the raw span and applyNiceNumbers.
    void axesTakeQtsNiceNumbers() {
        window::ProfileWindow plot(nullptr);
        QValueAxis distance;
        QValueAxis elevation;
        const struct {
            double length;
            double lowest;
            double highest;
        } cases[] = {{96861.5, -1000, 2999}, {12.5, 0.25, 0.75}, {4500, 812, 1190},
                     {1e6, -420, 8848},      {0.3, 5, 5},        {250, 3, 17.5},
                     {5000, 100, 200},       {3, 0, 30},         {2000, 10, 12},
                     {1500, 1, 1.2},         {7000, -5, 5},      {170, 0, 400}};
        for (const auto& c : cases) {
            origin::Profile profile;
            profile.begins = {3, 1, c.length, true};
            for (const double at : {0.0, 0.5, 1.0}) {
                profile.samples.push_back(
                    {at * c.length, 0, 0, {}, c.lowest + at * (c.highest - c.lowest), {}});
            }
            plot.ShowProfile(profile, form->Origin());
            const double scale = c.length >= 10000 ? 1000 : 1;
            const double margin = std::max(1.0, (c.highest - c.lowest) * 0.05);
            distance.setRange(0, c.length / scale);
            elevation.setRange(c.lowest - margin, c.highest + margin);
            distance.applyNiceNumbers();
            elevation.applyNiceNumbers();
            const QString where = QString::number(c.length);
            const auto axes = plot.findChild<QChartView*>()->chart()->axes();
            QCOMPARE(axes.size(), 2);
            for (const auto& [shown, expected] :
                 {std::pair(axes[0], &distance), std::pair(axes[1], &elevation)}) {
                const auto* axis = qobject_cast<QValueAxis*>(shown);
                QVERIFY2(axis->min() == expected->min(), qPrintable(where));
                QVERIFY2(axis->max() == expected->max(), qPrintable(where));
                QVERIFY2(axis->tickCount() == expected->tickCount(), qPrintable(where));
            }
        }
    }
};

VIEWER_TEST_MAIN(ProfileWindowTest)
#include "ProfileWindowTest.moc"
