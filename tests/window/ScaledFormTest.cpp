// The window on a screen scaled by 2 (the test runs with QT_SCALE_FACTOR=2): the controls grow,
// while the map and the chart stay in device pixels, and the pointer's device pixel names the
// cell under it.

#include <QMouseEvent>
#include <QtTest>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"
#include "data/ChartGeometry.h"

class ScaledFormTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void init() { MakeForm(); }
    void cleanup() { form.reset(); }

    void screenIsScaledByTwo();
    void spotReadoutTakesTheDevicePixelUnderThePointer();
    void mapAndChartStayInDevicePixels();

  private:
    void MoveOverSurface(QPointF at, Qt::MouseButtons held = Qt::NoButton) {
        QWidget* surface = Control("Surface");
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
    }
};

void ScaledFormTest::screenIsScaledByTwo() {
    QCOMPARE(Control("Surface")->devicePixelRatioF(), 2.0);
}

// Positions in the surface's scaled units; each device pixel shows its own cell, so every
// readout names a cell that only the device pixel reaches.
void ScaledFormTest::spotReadoutTakesTheDevicePixelUnderThePointer() {
    const struct {
        QPointF at;
        int x, y;  // the cell whose value must show; (-1, -1): the readout keeps its text
    } moves[] = {
        {{0, 0}, 0, 0},
        {{0.5, 0.5}, 1, 1},
        {{10.25, 20.75}, 20, 41},
        {{245.5, 281}, 491, 562},
        {{245.9, 281.4}, 491, 562},
        {{246, 100}, -1, -1},  // device pixel 492: beyond the map
        {{100, 281.5}, -1, -1},
    };
    int value = 1;
    for (const auto& move : moves) {
        if (move.x >= 0) {
            state->ElevationGrid.Set(move.x, move.y, ++value);
        }
    }
    QString shown = Text("EditElevation");
    for (const auto& move : moves) {
        MoveOverSurface(move.at);
        if (move.x >= 0) {
            shown = QString::number(state->ElevationGrid(move.x, move.y));
        }
        QCOMPARE(Text("EditElevation"), shown);
    }
    // With the left button pressed on the surface, a move beyond its left edge is ignored.
    QTest::mousePress(Control("Surface"), Qt::LeftButton, {}, QPoint(5, 5));
    MoveOverSurface({-0.25, 3}, Qt::LeftButton);
    QCOMPARE(Text("EditElevation"), shown);
    QTest::mouseRelease(Control("Surface"), Qt::LeftButton, {}, QPoint(5, 5));
}

void ScaledFormTest::mapAndChartStayInDevicePixels() {
    Open(VIEWER_SAMPLE_GRID);
    QCOMPARE(Map().size(), QSize(data::GridColumns, data::GridRows));
    CHECK_PICTURE(Map(), RenderedMap(), "scaled-open-map");
    QCOMPARE(Chart().size(), Control("PaintBox1")->size() * 2);
    // The longest bar on a row clear of the labels (their boxes grow with the font, the bars do
    // not) ends at its length in device pixels.
    int row = -1;
    int longest = 0;
    for (int elevation = 0; elevation < data::ChartElevations; ++elevation) {
        const int at = data::ChartRow(elevation);
        const int length = data::ChartBarLength(state->ElevationHistogram[elevation]);
        if (at >= 0 && at % 50 >= 35 && length > longest) {
            row = at;
            longest = length;
        }
    }
    QVERIFY(longest > 10);
    QCOMPARE(Chart().pixel(longest - 1, row), qRgb(0, 0, 0));
    QCOMPARE(Chart().pixel(longest, row), qRgba(0, 0, 0, 0));
}

VIEWER_TEST_MAIN(ScaledFormTest)

#include "ScaledFormTest.moc"
