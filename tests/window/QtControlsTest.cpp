// The window operations on Qt's controls: the progress bar, the text fields, the pump and
// the chart panel's pen.

#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>
#include <climits>
#include <cstdlib>
#include <set>
#include <thread>

#include "ViewerTestMain.h"
#include "window/PaintBox.h"
#include "window/QtControls.h"

class QtControlsTest : public QObject {
    Q_OBJECT

  private slots:
    void progressPositionsClampIntoTheRange_data();
    void progressPositionsClampIntoTheRange();
    void progressFollowsTheMaximumAndShowsOncePerFrame();
    void textFieldTakesUtf8();
    void pumpShowsTheDrawingBeforeHandlingEvents();
    void chartPenDrawsLinesWithoutTheirEndPoint();
};

void QtControlsTest::progressPositionsClampIntoTheRange_data() {
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 500 << 321 << 321;
    QTest::newRow("at the bottom") << 500 << 0 << 0;
    QTest::newRow("at the top") << 500 << 500 << 500;
    QTest::newRow("one below") << 500 << -1 << 0;
    QTest::newRow("one above") << 500 << 501 << 500;
    QTest::newRow("far below") << 500 << INT_MIN << 0;
    QTest::newRow("far above") << 500 << INT_MAX << 500;
    QTest::newRow("above a sweep's range") << 1500 << 1502 << 1500;
}

// A QProgressBar ignores a value outside its range and keeps the last one: the bar must show
// the nearest end instead. Each position follows another inside the range, so that a position
// ignored shows as the old one.
void QtControlsTest::progressPositionsClampIntoTheRange() {
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(int, shown);
    QProgressBar bar;
    bar.setRange(0, 500);
    window::ProgressBarControl control(bar);
    control.SetMax(max);
    control.SetPosition(137);
    control.Show();
    QCOMPARE(bar.value(), 137);
    control.SetPosition(position);
    control.Show();
    QCOMPARE(bar.value(), shown);
    QCOMPARE(bar.maximum(), max);
}

// A lower maximum takes the position down with it; a higher one keeps it.
void QtControlsTest::progressFollowsTheMaximumAndShowsOncePerFrame() {
    QProgressBar bar;
    bar.setRange(0, 1500);
    window::ProgressBarControl control(bar);
    control.SetMax(1500);
    control.SetPosition(1200);
    control.SetMax(500);
    QCOMPARE(bar.value(), 500);
    control.SetMax(1500);
    QCOMPARE(bar.value(), 500);
    // Without Show, a position reaches the bar once a frame has passed since it last changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    control.SetPosition(-3);
    QCOMPARE(bar.value(), 0);
}

void QtControlsTest::textFieldTakesUtf8() {
    QLineEdit edit;
    window::TextFieldControl field(edit);
    field.SetText("-12 \xc3\xb6");
    QCOMPARE(edit.text(), QStringLiteral("-12 \u00f6"));
}

void QtControlsTest::pumpShowsTheDrawingBeforeHandlingEvents() {
    QStringList order;
    window::EventPumpControl pump([&] { order << "shown"; });
    QTimer::singleShot(0, [&] { order << "event"; });
    pump.ProcessMessages();
    QCOMPARE(order, (QStringList{"shown", "event"}));
}

// The chart panel's pen draws any line, not only the chart's bars: one pixel for each step
// along the longer axis, from the pen up to the end point, which is left out, each within half
// a pixel of the true line. The pen then stands at the end point, where the next line starts.
void QtControlsTest::chartPenDrawsLinesWithoutTheirEndPoint() {
    const struct {
        QPoint from, to;
    } lines[] = {
        {{3, 5}, {12, 5}},  {{12, 6}, {3, 6}},  {{4, 2}, {4, 20}},   {{5, 20}, {5, 2}},
        {{2, 2}, {14, 14}}, {{20, 3}, {9, 30}}, {{1, 30}, {30, 21}}, {{8, 8}, {8, 8}},
    };
    for (const auto& line : lines) {
        window::PaintBox box;
        box.resize(40, 40);
        box.MoveTo(line.from.x(), line.from.y());
        box.LineTo(line.to.x(), line.to.y());
        box.LineTo(line.to.x() + 1, line.to.y());  // from the pen, now at the end: that pixel
        const QImage& image = box.Picture().Image();
        const QPoint d = line.to - line.from;
        const bool alongX = std::abs(d.x()) >= std::abs(d.y());
        const int steps = std::max(std::abs(d.x()), std::abs(d.y()));
        const QString name = QStringLiteral("(%1,%2)->(%3,%4)")
                                 .arg(line.from.x())
                                 .arg(line.from.y())
                                 .arg(line.to.x())
                                 .arg(line.to.y());
        std::set<int> stepsDrawn;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                    continue;
                }
                if (QPoint(x, y) == line.to) {
                    continue;
                }
                ++drawn;
                const int step = alongX ? (x - line.from.x()) * (d.x() < 0 ? -1 : 1)
                                        : (y - line.from.y()) * (d.y() < 0 ? -1 : 1);
                const double share = static_cast<double>(step) / steps;
                const double across = alongX ? y - (line.from.y() + share * d.y())
                                             : x - (line.from.x() + share * d.x());
                QVERIFY2(step >= 0 && step < steps && std::abs(across) <= 0.5,
                         qPrintable(name + QStringLiteral(" at %1,%2").arg(x).arg(y)));
                stepsDrawn.insert(step);
            }
        }
        QVERIFY2(drawn == steps && static_cast<int>(stepsDrawn.size()) == steps,
                 qPrintable(name + QStringLiteral(": %1 pixels").arg(drawn)));
        QVERIFY2(image.pixel(line.to) == qRgb(0, 0, 0), qPrintable(name));
    }
}

VIEWER_TEST_MAIN(QtControlsTest)

#include "QtControlsTest.moc"
