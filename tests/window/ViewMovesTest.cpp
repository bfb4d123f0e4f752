// Moving the view of a raster kept open in its child: the wheel, a middle-button drag, the
// keys, a child killed mid-way, the world file of a zoomed picture; a grid file unmoved.

#include <signal.h>

#include <QtTest>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"

namespace {

// A georeferenced 2000 x 1500 raster of 16-bit values (ESRI .bil with its header), each pixel
// telling where it is: 30 m pixels from (500000, 4000000).
constexpr int kWidth = 2000;
constexpr int kHeight = 1500;

std::int16_t PixelValue(long long x, long long y) {
    return static_cast<std::int16_t>((x * 3 + y * 7) % 30000);
}

}  // namespace

class ViewMovesTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QString raster_;

    QString MakeRaster() {
        std::string pixels(static_cast<std::size_t>(kWidth) * kHeight * 2, '\0');
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::int16_t value = PixelValue(x, y);
                std::memcpy(&pixels[(static_cast<std::size_t>(y) * kWidth + x) * 2], &value, 2);
            }
        }
        WriteFile(QStringLiteral("dem.hdr"),
                  "BYTEORDER I\nLAYOUT BIL\nNROWS 1500\nNCOLS 2000\nNBANDS 1\nNBITS 16\n"
                  "PIXELTYPE SIGNEDINT\nULXMAP 500015\nULYMAP 3999985\nXDIM 30\nYDIM 30\n");
        return WriteFile(QStringLiteral("dem.bil"), pixels);
    }

    // Every cell of a full-resolution view holds the raster's own pixel at its place, and
    // beyond the raster no data.
    void VerifyFullResolution() {
        const origin::View& view = form->Origin().view;
        QCOMPARE(origin::PixelsPerCell(view), 1.0);
        for (int x = 0; x < view.columns; ++x) {
            for (int y = 0; y < view.rows; ++y) {
                const auto pixel = origin::PixelOfCell(view, x, y);
                const bool inside =
                    pixel.x >= 0 && pixel.y >= 0 && pixel.x < kWidth && pixel.y < kHeight;
                if (state->ElevationGrid.HasData(x, y) != inside ||
                    (inside && state->ElevationGrid(x, y) != PixelValue(pixel.x, pixel.y))) {
                    QFAIL(qPrintable(QStringLiteral("cell (%1, %2)").arg(x).arg(y)));
                }
            }
        }
    }

  private slots:
    void init() {
        MakeShownRasterForm();
        raster_ = MakeRaster();
        Open(raster_);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    // The wheel zooms about the cell under the pointer down to the raster's own pixels: the
    // readout there is the pixel's value, the pixel the one under the pointer at the start.
    void wheelZoomsToTheRastersPixelsUnderThePointer() {
        const QPoint pointer(211, 173);
        const auto before = origin::PixelOfCell(form->Origin().view, pointer.x(), pointer.y());
        const auto whole = form->Origin().view;
        Wheel(pointer, 1);
        // The power of two below the whole view's 1:4.07.
        QCOMPARE(origin::PixelsPerCell(whole), kWidth / 492.0);
        QCOMPARE(origin::PixelsPerCell(form->Origin().view), 4.0);
        while (origin::PixelsPerCell(form->Origin().view) > 1) {
            Wheel(pointer, 1);
        }
        VerifyFullResolution();
        const auto after = origin::PixelOfCell(form->Origin().view, pointer.x(), pointer.y());
        QVERIFY(std::abs(after.x - before.x) <= 2 && std::abs(after.y - before.y) <= 2);
        QTest::mouseMove(&Surface(), pointer);
        QCOMPARE(Text("EditElevation"), QString::number(PixelValue(after.x, after.y)));
        // The colour picture is drawn again over the new cells, with the range held.
        QCOMPARE(testsupport::ComparePicture(Map(), RenderedMap(), QStringLiteral("zoomed-colour")),
                 QString());

        QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form->Origin().view, whole);
        QVERIFY(messages.isEmpty());
    }

    // A middle-button drag pans by the drag: the ground follows the pointer.
    void dragPansByTheDrag() {
        QTest::keyClick(form.get(), Qt::Key_Equal, Qt::ControlModifier);
        while (origin::PixelsPerCell(form->Origin().view) > 1) {
            QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        }
        const origin::View before = form->Origin().view;
        const std::vector<std::int32_t> cells = Cells();
        MiddleDrag(QPoint(300, 300), QPoint(260, 270));  // 40 left, 30 up
        const origin::View& after = form->Origin().view;
        QCOMPARE(after.left, before.left + 40);
        QCOMPARE(after.top, before.top + 30);
        QCOMPARE(state->ElevationGrid(100, 100), cells[data::CellIndex(140, 130)]);
        VerifyFullResolution();
    }

    // Over the map the arrows move the view a tenth of it, with Shift one cell, up to half a
    // view beyond the raster; there a wheel step at the corner pixel keeps it under the
    // pointer. Off the map the arrows leave the view alone.
    void arrowKeysPanAndTheWheelKeepsTheCornerPixel() {
        QTest::mouseMove(&Surface(), QPoint(246, 281));
        while (origin::PixelsPerCell(form->Origin().view) > 1) {
            QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        }
        const origin::View start = form->Origin().view;
        QTest::keyClick(form.get(), Qt::Key_Right);
        QCOMPARE(form->Origin().view.left, start.left + data::GridColumns / 10);
        QTest::keyClick(form.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(form->Origin().view.top, start.top + 1);
        QTest::keyClick(form.get(), Qt::Key_Up);
        QCOMPARE(form->Origin().view.top, start.top + 1 - data::GridRows / 10);
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(form.get(), Qt::Key_Right);
            QTest::keyClick(form.get(), Qt::Key_Down);
        }
        const origin::View& view = form->Origin().view;
        QCOMPARE(view.left, kWidth - data::GridColumns / 2.0);
        QCOMPARE(view.top, std::floor(kHeight - data::GridRows / 2.0));
        VerifyFullResolution();

        const QPoint corner(static_cast<int>(kWidth - 1 - view.left),
                            static_cast<int>(kHeight - 1 - view.top));
        for (int step = 0; step < 3; ++step) {
            Wheel(corner, 1);
            const auto pixel = origin::PixelOfCell(form->Origin().view, corner.x(), corner.y());
            QCOMPARE(pixel.x, kWidth - 1);
            QCOMPARE(pixel.y, kHeight - 1);
        }
        QTest::mouseMove(&Surface(), corner);
        QCOMPARE(Text("EditElevation"), QString::number(PixelValue(kWidth - 1, kHeight - 1)));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&Surface(), &leave);
        const origin::View before = form->Origin().view;
        QTest::keyClick(form.get(), Qt::Key_Left);
        QCOMPARE(form->Origin().view, before);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    // A child killed in the middle of a view: the window stays, the grid shown is kept or
    // replaced whole, and the next view works with a new child.
    void killedChildIsReplacedByTheNextView() {
        const QList<pid_t> children = testsupport::ChildProcesses();
        QCOMPARE(children.size(), 1);
        QTimer::singleShot(0, [children] { ::kill(children.first(), SIGKILL); });
        Wheel(QPoint(200, 200), 1);
        QVERIFY(messages.size() <= 1);
        messages.clear();
        QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier);
        Wheel(QPoint(200, 200), 1);
        Wheel(QPoint(200, 200), 1);
        Wheel(QPoint(200, 200), 1);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        VerifyFullResolution();
        QCOMPARE(testsupport::ChildProcesses().size(), 1);
    }

    // The world file of a zoomed picture names the view's corner and cell size.
    void worldFileFollowsTheView() {
        Wheel(QPoint(100, 100), 1);
        Wheel(QPoint(100, 100), 1);
        Wheel(QPoint(100, 100), 1);
        const origin::View& view = form->Origin().view;
        const QString path = files.filePath(QStringLiteral("zoomed.png"));
        form->SaveDialog1.AnswerWith([path] { return path; });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QFile world(files.filePath(QStringLiteral("zoomed.pgw")));
        QVERIFY(world.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = world.readAll().split('\n');
        QCOMPARE(lines[0].toDouble(), 30 * view.across);
        QCOMPARE(lines[3].toDouble(), -30 * view.down);
        QCOMPARE(lines[4].toDouble(), 500000 + 30 * view.left + 15 * view.across);
        QCOMPARE(lines[5].toDouble(), 4000000 - 30 * view.top - 15 * view.down);
    }

    // Over a grid file nothing moves and no child runs.
    void gridFileIsNotMoved() {
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        QVERIFY(testsupport::ChildProcesses().isEmpty());
        const std::vector<std::int32_t> cells = Cells();
        Wheel(QPoint(200, 200), 1);
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        MiddleDrag(QPoint(300, 300), QPoint(260, 270));
        QVERIFY(Cells() == cells);
        QVERIFY(!form->Origin().IsRaster());
        QVERIFY(messages.isEmpty());
    }
};

VIEWER_TEST_MAIN(ViewMovesTest)
#include "ViewMovesTest.moc"
