#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>
#include <functional>

#include "ViewerTestMain.h"
#include "window/TrackBar.h"

// The change rule of the track bar: a set runs the handler only when the position moves; every
// notification from the user runs it, moved or not.
class TrackBarTest : public QObject {
    Q_OBJECT

  private slots:
    void changeRule_data();
    void changeRule();
    void arrowKeysFollowTheirDirectionWithZeroAtTheTop();
    void clickOnTheThumbNotifiesOnce();
    void clickBesideTheThumbStepsOnceWhenTheHandlerPumpsEvents();
};

using Action = std::function<void(window::TrackBar&)>;
Q_DECLARE_METATYPE(Action)

namespace {

// A range slider (0..3500, 145 x 20) or the elevation slider (0..1000, 0 at the top, 30 x 513),
// paging by 2 as the window's do, at `value`; shown when the test clicks it.
void SetUp(window::TrackBar& bar, Qt::Orientation orientation, int value, bool shown) {
    const bool vertical = orientation == Qt::Vertical;
    bar.setOrientation(orientation);
    bar.setRange(0, vertical ? 1000 : 3500);
    bar.setInvertedAppearance(vertical);
    bar.setInvertedControls(vertical);
    bar.setPageStep(2);
    bar.resize(vertical ? QSize(30, 513) : QSize(145, 20));
    bar.setValue(value);
    if (shown) {
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
    }
}

}  // namespace

void TrackBarTest::changeRule_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("position");

    const auto set = [](int value) {
        return Action([value](auto& bar) { bar.SetPosition(value); });
    };
    const auto trigger = [](QAbstractSlider::SliderAction action) {
        return Action([action](auto& bar) { bar.triggerAction(action); });
    };
    QTest::newRow("set to the same value") << 100 << set(100) << 0 << 100;
    QTest::newRow("set to a new value") << 100 << set(105) << 1 << 105;
    QTest::newRow("set beyond the range") << 100 << set(5000) << 1 << 3500;
    QTest::newRow("set beyond, already at the end") << 3500 << set(5000) << 0 << 3500;
    QTest::newRow("set below the range") << 0 << set(-7) << 0 << 0;
    QTest::newRow("user step") << 100 << trigger(QAbstractSlider::SliderSingleStepAdd) << 1 << 101;
    QTest::newRow("user step at the end")
        << 3500 << trigger(QAbstractSlider::SliderSingleStepAdd) << 1 << 3500;
    QTest::newRow("user page") << 100 << trigger(QAbstractSlider::SliderPageStepSub) << 1 << 98;
    QTest::newRow("release without a move") << 100 << Action([](auto& bar) {
        bar.setSliderDown(true);
        bar.setSliderDown(false);
    }) << 1 << 100;
    QTest::newRow("drag two steps, then release") << 100 << Action([](auto& bar) {
        bar.setSliderDown(true);
        bar.setSliderPosition(140);
        bar.setSliderPosition(150);
        bar.setSliderDown(false);
    }) << 3 << 150;
    // A key notifies when pressed and once more when let go.
    QTest::newRow("key step") << 100
                              << Action([](auto& bar) { QTest::keyClick(&bar, Qt::Key_Right); })
                              << 2 << 101;
    QTest::newRow("key at the end")
        << 3500 << Action([](auto& bar) { QTest::keyClick(&bar, Qt::Key_Right); }) << 2 << 3500;
    QTest::newRow("key that is no step")
        << 100 << Action([](auto& bar) { QTest::keyClick(&bar, Qt::Key_A); }) << 0 << 100;
}

void TrackBarTest::changeRule() {
    QFETCH(int, start);
    QFETCH(Action, action);
    QFETCH(int, changes);
    QFETCH(int, position);
    window::TrackBar bar;
    SetUp(bar, Qt::Horizontal, start, false);
    int positionSeen = -1;
    QSignalSpy spy(&bar, &window::TrackBar::Change);
    connect(&bar, &window::TrackBar::Change, this, [&] { positionSeen = bar.Position(); });
    action(bar);
    QCOMPARE(spy.count(), changes);
    QCOMPARE(bar.Position(), position);
    if (changes > 0) {
        QCOMPARE(positionSeen, position);  // the handler reads the position it moved to
    }
}

void TrackBarTest::arrowKeysFollowTheirDirectionWithZeroAtTheTop() {
    window::TrackBar bar;
    SetUp(bar, Qt::Vertical, 10, false);
    QTest::keyClick(&bar, Qt::Key_Down);
    QCOMPARE(bar.value(), 11);
    QTest::keyClick(&bar, Qt::Key_Up);
    QTest::keyClick(&bar, Qt::Key_Up);
    QCOMPARE(bar.value(), 9);
}

void TrackBarTest::clickOnTheThumbNotifiesOnce() {
    window::TrackBar bar;
    SetUp(bar, Qt::Horizontal, 1000, true);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    const QRect thumb =
        bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar);
    QSignalSpy spy(&bar, &window::TrackBar::Change);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, thumb.center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(bar.value(), 1000);
    QCOMPARE(thumb.height(), 10);  // a track bar's thumb length: across the track

    // Beside the thumb: one page step on the press, and a notification when let go; anywhere
    // across the bar, not only on the groove's few pixels. Only the left button works it.
    const struct {
        Qt::MouseButton button;
        int y;
        int value;
        int changes;
    } clicks[] = {
        {Qt::LeftButton, thumb.center().y(), 1002, 3},
        {Qt::LeftButton, 1, 1004, 5},
        {Qt::LeftButton, 18, 1006, 7},
        {Qt::MiddleButton, thumb.center().y(), 1006, 7},
        {Qt::RightButton, thumb.center().y(), 1006, 7},
    };
    for (const auto& click : clicks) {
        QTest::mouseClick(&bar, click.button, {}, QPoint(thumb.right() + 40, click.y));
        QCOMPARE(bar.value(), click.value);
        QCOMPARE(spy.count(), click.changes);
    }
}

// The elevation slider's handler processes pending events, so the release of a click beside the
// thumb is handled inside the press. The page step must then not go on repeating by itself.
void TrackBarTest::clickBesideTheThumbStepsOnceWhenTheHandlerPumpsEvents() {
    window::TrackBar bar;
    SetUp(bar, Qt::Vertical, 0, true);
    const QPoint groove(15, 400);
    connect(&bar, &window::TrackBar::Change, this, [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, groove, bar.mapToGlobal(groove),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &release);
        QCoreApplication::processEvents();
    });
    QTest::mousePress(&bar, Qt::LeftButton, {}, groove);
    const int afterClick = bar.value();
    QCOMPARE(afterClick, 2);
    QTest::qWait(800);  // the repeat would start after 500 ms and step every 50 ms
    QCOMPARE(bar.value(), afterClick);
}

VIEWER_TEST_MAIN(TrackBarTest)

#include "TrackBarTest.moc"
