// The window operations on Qt's controls: the progress bar, the text fields and the pump.

#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>
#include <climits>
#include <thread>

#include "ViewerTestMain.h"
#include "window/QtControls.h"

class QtControlsTest : public QObject {
    Q_OBJECT

  private slots:
    void progressPositionsClampIntoTheRange_data();
    void progressPositionsClampIntoTheRange();
    void progressFollowsTheMaximumAndShowsOncePerFrame();
    void textFieldTakesUtf8();
    void pumpShowsTheDrawingBeforeHandlingEvents();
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

VIEWER_TEST_MAIN(QtControlsTest)

#include "QtControlsTest.moc"
