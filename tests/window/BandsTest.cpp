#include <QTimer>
#include <QtTest>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"
#include "render/Hillshade.h"

// The sweeps, the contour band and the hillshade on the real window, with commands fired from
// timers while they run, as a user's clicks would arrive.
class BandsTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void init() { MakeForm(); }
    void cleanup() { form.reset(); }

    void openFromInsideAFloodSweepsTheNewGrid();
    void eachLevelIsShownWhenItsEventsArePumped();
    void closingDuringASweepWaitsForItsEnd();
    void grayUnderAContourBandClearsGrayMode();
    void sunButtonsDrawTheHillshade();
    void lettingGoOfTheSliceSliderDuringARazeSetsTheElevationAgain();
};

void BandsTest::openFromInsideAFloodSweepsTheNewGrid() {
    Open(VIEWER_SAMPLE_GRID);
    std::string values;
    for (int k = 0; k < data::GridCellCount; ++k) {
        values += std::to_string(k % 2300 - 200) + (k % 563 == 562 ? "\n" : " ");
    }
    const QString other = WriteFile("other.txt", values);
    // Fires at the sweep's first event pump, after level 0.
    QTimer::singleShot(0, form.get(), [&] { Open(other); });
    Click("ButtonFlood");

    QCOMPARE(state->ElevationGrid(0, 562), -200);
    QCOMPARE(state->CurrentElevation, 1500);
    const auto rendered = RenderedMap();
    CHECK_PICTURE(
        Map(),
        [&](int x, int y) {
            const std::int32_t v = state->ElevationGrid(x, y);
            return v >= 0 && v <= 1497 ? qRgb(0, 0, 255) : rendered(x, y);
        },
        "flood-after-nested-open");
}

// Probes the first event pump at or past level 600: the band of that level must already be in
// the picture and handed to the widget for repainting.
void BandsTest::eachLevelIsShownWhenItsEventsArePumped() {
    Open(VIEWER_SAMPLE_GRID);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    int checkedLevel = -1;
    bool shown = false;
    long bandCells = 0;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, form.get(), [&] {
        if (checkedLevel >= 0 || state->CurrentElevation < 600) {
            return;
        }
        checkedLevel = state->CurrentElevation;
        shown = !Control<window::FormSurface>("Surface")->Map().HasUnshownChanges();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const int v = state->ElevationGrid(x, y);
                if (v == checkedLevel - 1 || v == checkedLevel - 2) {
                    bandCells += Map().pixel(x, y) == qRgb(0, 0, 255) ? 1 : -1000000;
                }
            }
        }
    });
    probe.start();
    Click("ButtonFlood");
    QCOMPARE(checkedLevel, 600);
    QVERIFY(shown);
    QVERIFY2(bandCells > 0, "the cells of the level's band are all blue, and there are some");
}

void BandsTest::closingDuringASweepWaitsForItsEnd() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    bool visibleAfterClose = false;
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QTimer::singleShot(0, form.get(), [&] {
        QTimer::singleShot(0, form.get(), [&] { visibleAfterClose = form->isVisible(); });
    });
    Click("ButtonRaze");
    QVERIFY(visibleAfterClose);
    QCOMPARE(state->CurrentElevation, 0);  // the sweep ran to its end
    QTRY_VERIFY(!form->isVisible());       // and then the window closed
}

void BandsTest::grayUnderAContourBandClearsGrayMode() {
    Open(VIEWER_SAMPLE_GRID);
    bool grayInside = false;
    QTimer::singleShot(0, form.get(), [&] {
        grayInside = state->GrayMode;
        Click("ButtonRenderGray");
    });
    QTest::mousePress(Control("PaintBox1"), Qt::RightButton, {}, QPoint(50, 50));
    QVERIFY(grayInside);
    QVERIFY(!state->GrayMode);
    QCOMPARE(Text("EditElevation"), QStringLiteral(" Spot Elevation"));  // untouched by the band
}

void BandsTest::sunButtonsDrawTheHillshade() {
    Open(VIEWER_SAMPLE_GRID);
    const auto rendered = RenderedMap();
    for (const auto& [button, sun] : {std::pair{"ButtonSunUL", render::SunDirection::UpperLeft},
                                      std::pair{"ButtonSunUR", render::SunDirection::UpperRight}}) {
        Click("ButtonRenderColor");
        Click(button);
        QVERIFY(!state->GrayMode);
        platform::MemoryMapSurface shade(data::GridColumns, data::GridRows, 0);
        render::RenderHillshade(*state, shade, sun);
        CHECK_PICTURE(
            Map(),
            [&](int x, int y) {
                const bool ring =
                    x == 0 || y == 0 || x == data::GridColumns - 1 || y == data::GridRows - 1;
                return ring ? rendered(x, y) : window::RetainedImage::ToArgb(shade.Pixel(x, y));
            },
            button);
    }
}

// A click beside the thumb, or a key, moves the elevation slider while a Raze runs; the sweep
// then steps on from there. Letting go, some levels later, runs the handler once more and sets
// CurrentElevation back to 1000 - position, as letting go of the thumb does.
void BandsTest::lettingGoOfTheSliceSliderDuringARazeSetsTheElevationAgain() {
    auto* slice = Control<window::TrackBar>("TrackBarSlice");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QPoint groove(slice->width() / 2, slice->height() - 20);
    const struct {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
        int position;
    } ways[] = {
        {"click beside the thumb", [&] { QTest::mousePress(slice, Qt::LeftButton, {}, groove); },
         [&] { QTest::mouseRelease(slice, Qt::LeftButton, {}, groove); }, 2},
        {"arrow key", [&] { QTest::keyPress(slice, Qt::Key_Down); },
         [&] { QTest::keyRelease(slice, Qt::Key_Down); }, 3},
    };
    for (const auto& way : ways) {
        int pumpsLeft = 20;
        int beforeRelease = 0;
        int afterRelease = 0;
        QTimer pump;
        pump.setInterval(0);
        connect(&pump, &QTimer::timeout, form.get(), [&] {
            if (pumpsLeft == 20) {
                way.press();
            }
            if (--pumpsLeft == 0) {
                beforeRelease = state->CurrentElevation;
                way.release();
                afterRelease = state->CurrentElevation;
                pump.stop();
            }
        });
        pump.start();
        Click("ButtonRaze");
        QCOMPARE(slice->value(), way.position);
        QVERIFY2(beforeRelease < 1000 - way.position - 2, way.name);  // the sweep went on
        QCOMPARE(afterRelease, 1000 - way.position);
        // It stepped down from there to the first level not above 0: -1 from an odd one.
        QCOMPARE(state->CurrentElevation, way.position % 2 == 0 ? 0 : -1);
    }
}

VIEWER_TEST_MAIN(BandsTest)

#include "BandsTest.moc"
