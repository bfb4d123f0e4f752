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

VIEWER_TEST_MAIN(BandsTest)

#include "BandsTest.moc"
