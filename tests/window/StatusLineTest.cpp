// The status line's questions to the converter child: one out at a time, the newest cell asked
// next, an answer without a place not asked again, and a lost answer not waited for; the same
// for a pixel's own elevation, and the line handed over once complete.

#include <QtTest>
#include <memory>
#include <vector>

#include "ViewerTestMain.h"
#include "window/ElidedLabel.h"
#include "window/StatusLine.h"

namespace {

// A projected raster of 1 m cells whose cell (x, y) has its centre at (x + 0.5, -y - 0.5), and
// a child that only records what it is asked.
class RecordingPlaces final : public window::MapPlaces {
  public:
    RecordingPlaces() {
        origin.source = "utm.tif";
        origin.raster = origin::RasterFacts{};
        origin.raster->width = data::GridColumns;
        origin.raster->height = data::GridRows;
        origin.raster->transform = origin::GeoTransform{0, 1, 0, 0, 0, -1};
        origin.raster->crsName = "WGS 84 / UTM zone 33N";
        origin.raster->groundUnit = exchange::Unit{1, "metre"};
        origin.view = {0, 0, 1, 1, data::GridColumns, data::GridRows};
    }
    const origin::GridOrigin& Origin() const override { return origin; }
    bool RequestPlace(const exchange::GroundPoint& point) override {
        if (childRuns) {
            asked.push_back(point);
        }
        return childRuns;
    }
    bool RequestPixel(const exchange::RasterPixel& pixel) override {
        if (childRuns) {
            pixelsAsked.push_back(pixel);
        }
        return childRuns;
    }

    origin::GridOrigin origin;
    bool childRuns = true;
    std::vector<exchange::GroundPoint> asked;
    std::vector<exchange::RasterPixel> pixelsAsked;
};

window::PixelAnswer PixelAnswer(long long x, long long y, std::optional<double> value) {
    return {{{x, y}, value}, false};
}

exchange::GroundPoint CentreOf(int x, int y) {
    return {x + 0.5, -y - 0.5};
}

window::PlaceAnswer Answer(int x, int y, std::optional<std::array<double, 2>> lonLat) {
    return {{CentreOf(x, y), lonLat}, false};
}

window::PlaceAnswer Lost(int x, int y) {
    return {{CentreOf(x, y), std::nullopt}, true};
}

}  // namespace

class StatusLineTest : public QObject {
    Q_OBJECT

  private:
    window::ElidedLabel label;
    RecordingPlaces places;
    window::StatusLine line{label, places};

    using Points = std::vector<exchange::GroundPoint>;

  private slots:
    void init() {
        places = RecordingPlaces();
        line.Reset();
        line.ShowSource();
    }

    // Just off the map on each side the line tells the file; the map's corners are cells.
    void offTheMapTheFileIsTold() {
        const int right = data::GridColumns;
        const int bottom = data::GridRows;
        for (const QPoint off :
             {QPoint(-1, 0), QPoint(0, -1), QPoint(right, 0), QPoint(0, bottom)}) {
            line.ShowPointerAt(0, 0);
            line.ShowPointerAt(off.x(), off.y());
            QVERIFY2(label.text().startsWith(QStringLiteral("utm.tif   492 x 563 pixels")),
                     qPrintable(label.text()));
        }
        line.ShowPointerAt(right - 1, bottom - 1);
        QVERIFY2(label.text().startsWith(QStringLiteral("Cell 491, 562")),
                 qPrintable(label.text()));
    }

    // While a question is out, the cells passed over are not asked; the newest is, once the
    // answer comes, and its place shows when it comes in turn.
    void oneQuestionOutAndTheNewestNext() {
        line.ShowPointerAt(1, 1);
        line.ShowPointerAt(2, 1);
        line.ShowPointerAt(3, 1);
        QCOMPARE(places.asked, (Points{CentreOf(1, 1)}));
        QVERIFY(label.text().startsWith(QStringLiteral("Cell 3, 1")));

        line.TakePlace(Answer(1, 1, std::array{15.0, 1.0}));
        QCOMPARE(places.asked, (Points{CentreOf(1, 1), CentreOf(3, 1)}));
        QVERIFY2(!label.text().contains(QStringLiteral("Lon")), qPrintable(label.text()));

        line.TakePlace(Answer(3, 1, std::array{15.5, -2.25}));
        QVERIFY2(label.text().contains(QStringLiteral("Lon 15.5000000°  Lat -2.2500000°")),
                 qPrintable(label.text()));
        line.ShowPointerAt(3, 1);
        QCOMPARE(places.asked.size(), std::size_t{2});
    }

    // Back over the cell whose question is out, the cell passed over is not asked after all.
    void backOverTheCellAskedAsksNothingMore() {
        line.ShowPointerAt(1, 1);
        line.ShowPointerAt(2, 1);
        line.ShowPointerAt(1, 1);
        line.TakePlace(Answer(1, 1, std::nullopt));
        QCOMPARE(places.asked, (Points{CentreOf(1, 1)}));
    }

    // A point the child has no place for is shown without one and not asked again, neither
    // at once nor when the pointer comes back to it.
    void anAnswerWithoutAPlaceIsKept() {
        line.ShowPointerAt(4, 4);
        line.TakePlace(Answer(4, 4, std::nullopt));
        line.ShowPointerAt(4, 4);
        QCOMPARE(places.asked, (Points{CentreOf(4, 4)}));
        QVERIFY2(label.text().startsWith(QStringLiteral("Cell 4, 4")) &&
                     !label.text().contains(QStringLiteral("Lon")),
                 qPrintable(label.text()));
    }

    // A lost answer ends the wait, and tells nothing of its point: with no child to ask,
    // nothing is out, and the child that runs next is asked the cell under the pointer.
    void aLostAnswerIsNotWaitedFor() {
        line.ShowPointerAt(5, 5);
        places.childRuns = false;
        line.TakePlace(Lost(5, 5));
        line.ShowPointerAt(6, 5);
        places.childRuns = true;
        line.ShowPointerAt(5, 5);
        QCOMPARE(places.asked, (Points{CentreOf(5, 5), CentreOf(5, 5)}));
        QVERIFY(!label.text().contains(QStringLiteral("Lon")));
    }

    // An answer that comes once the pointer has left the map leaves the file told.
    void anAnswerAfterThePointerLeftKeepsTheFile() {
        line.ShowPointerAt(1, 1);
        line.ShowPointerAt(-1, 1);
        line.TakePlace(Answer(1, 1, std::array{15.0, 1.0}));
        QVERIFY2(label.text().startsWith(QStringLiteral("utm.tif")), qPrintable(label.text()));
    }

    // After the view or the file changed, the line shows them: the pixel now under the pointer
    // with its own elevation, the new file's name, or nothing without a file.
    void refreshShowsWhatChanged() {
        line.ShowPointerAt(2, 3);
        line.TakePixel(PixelAnswer(2, 3, 1234));
        places.origin.view.left = 100;
        line.Refresh();
        QCOMPARE(places.pixelsAsked.back(), (exchange::RasterPixel{102, 3}));
        line.TakePixel(PixelAnswer(102, 3, 4321));
        QVERIFY2(label.text().contains(QStringLiteral("   4321   ")), qPrintable(label.text()));

        line.ShowPointerAt(-1, 0);
        places.origin.source = "other.tif";
        line.Refresh();
        QVERIFY2(label.text().startsWith(QStringLiteral("other.tif")), qPrintable(label.text()));

        places.origin = {};
        line.ShowPointerAt(2, 3);
        QCOMPARE(label.text(), QStringLiteral("Cell 2, 3"));
        line.ShowPointerAt(-1, 0);
        QCOMPARE(label.text(), QString());
    }

    // What the raster says of itself (its coordinate system's name, a warning, the elevations'
    // unit) is escaped as file names are: a right-to-left override would reorder the line and
    // a control byte would show as a glyph.
    void whatTheRasterSaysIsEscaped() {
        places.origin.raster->crsName =
            "UTM \xE2\x80\xAE"
            "33N";
        places.origin.raster->warnings = {"bell\x07"};
        places.origin.raster->elevationUnit = exchange::Unit{1, "m\x1B[2J"};
        line.ShowPointerAt(-1, 0);
        QCOMPARE(label.WholeText(),
                 QStringLiteral("utm.tif   492 x 563 pixels   UTM \\xE2\\x80\\xAE33N   Warning: "
                                "bell\\x07"));
        line.ShowPointerAt(7, 7);
        line.TakePixel(PixelAnswer(7, 7, 12));
        QVERIFY2(label.WholeText().contains(QStringLiteral("   12 m\\x1B[2J   ")),
                 qPrintable(label.WholeText()));
    }

    // The elevation is the pixel's own, asked of the child one question at a time like the
    // place: left out until it comes, then shown as short as it reads back, or "no data".
    void pixelElevationIsAskedOneAtATime() {
        using Pixels = std::vector<exchange::RasterPixel>;
        places.origin.raster->elevationUnit = exchange::Unit{1, "m"};
        line.ShowPointerAt(1, 1);
        line.ShowPointerAt(2, 1);
        line.ShowPointerAt(3, 1);
        QCOMPARE(places.pixelsAsked, (Pixels{{1, 1}}));
        QVERIFY2(label.text().endsWith(QStringLiteral("Y -1.50 m   1 cell = 1 m")),
                 qPrintable(label.text()));  // no elevation before it comes
        line.TakePixel(PixelAnswer(1, 1, 5));
        QCOMPARE(places.pixelsAsked, (Pixels{{1, 1}, {3, 1}}));
        line.TakePixel(PixelAnswer(3, 1, static_cast<double>(626.37f)));
        QVERIFY2(label.text().contains(QStringLiteral("   626.37 m   ")), qPrintable(label.text()));
        line.ShowPointerAt(4, 1);
        line.TakePixel(PixelAnswer(4, 1, std::nullopt));
        QVERIFY2(label.text().contains(QStringLiteral("   no data   ")), qPrintable(label.text()));
        line.ShowPointerAt(3, 1);  // known no more: asked again
        QCOMPARE(places.pixelsAsked.size(), std::size_t{4});
    }

    // The line of a cell is handed over once, when its place and elevation have both come,
    // wherever the pointer went meanwhile; at once when nothing can be asked.
    void completeLineIsHandedOverOnce() {
        QStringList handed;
        line.ShowPointerAt(4, 4);
        line.WhenComplete(QPoint(4, 4), [&handed](const QString& text) { handed << text; });
        line.ShowPointerAt(-1, 0);
        QVERIFY(handed.isEmpty());
        line.TakePlace(Answer(4, 4, std::array{15.0, 1.0}));
        QVERIFY(handed.isEmpty());
        line.TakePixel(PixelAnswer(4, 4, 812));
        QCOMPARE(handed.size(), 1);
        QVERIFY2(handed.first().startsWith(QStringLiteral("Cell 4, 4   Pixel 4, 4   X 4.50 m")) &&
                     handed.first().contains(QStringLiteral("Lon 15.0000000°  Lat 1.0000000°")) &&
                     handed.first().contains(QStringLiteral("   812   ")),
                 qPrintable(handed.first()));
        line.TakePixel(PixelAnswer(4, 4, 812));
        QCOMPARE(handed.size(), 1);

        places.childRuns = false;
        line.WhenComplete(QPoint(9, 9), [&handed](const QString& text) { handed << text; });
        QCOMPARE(handed.size(), 2);
        QVERIFY2(handed.last().startsWith(QStringLiteral("Cell 9, 9   Pixel 9, 9")),
                 qPrintable(handed.last()));
    }

    // After an Open, what was asked and answered of the raster before counts no more: the
    // same point is asked again, without waiting for the question that was out.
    void resetForgetsTheQuestionsBefore() {
        line.ShowPointerAt(1, 1);
        line.TakePlace(Answer(1, 1, std::array{15.0, 1.0}));
        line.ShowPointerAt(2, 1);
        line.Reset();
        line.ShowPointerAt(1, 1);
        QCOMPARE(places.asked, (Points{CentreOf(1, 1), CentreOf(2, 1), CentreOf(1, 1)}));
        QVERIFY(!label.text().contains(QStringLiteral("Lon")));
    }
};

VIEWER_TEST_MAIN(StatusLineTest)
#include "StatusLineTest.moc"
