// A whole raster too large to average at once is shown first from the pixels nearest the
// cells' centres, then from its averaged cells. Both pictures are checked against GDAL's own
// reads of the view in this process, and the state held (the readout's cells, the statistics,
// the place of the cells) against what it was before the Open, while the first picture shows;
// and the real window, which paints the first picture while its Open still waits.

#include <gdal.h>

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "PictureCheck.h"
#include "ViewerTestMain.h"
#include "data/ElevationState.h"
#include "fakes/RecordingWindow.h"
#include "origin/RasterView.h"
#include "render/ElevationRendering.h"
#include "window/ElidedLabel.h"
#include "window/GridOpening.h"
#include "window/RasterSession.h"

namespace {

// More pixels than the child averages without a first picture, in a single read.
constexpr int kWidth = 1500;
constexpr int kHeight = 1100;
constexpr double kNoData = -9999;

// North up, a slope with a texture finer than a cell of the whole view, so that a cell's
// nearest pixel and its average differ; holes of no data, some a whole cell wide.
double PixelValue(int column, int row) {
    if ((column / 5 + row / 5) % 37 == 0 || (column + 3 * row) % 13 == 0) {
        return kNoData;
    }
    return 200 + 2 * column - row + (column * 7 + row * 11) % 23;
}

// The raster's own lowest and highest elevation, which its child finds in the background.
std::pair<int, int> RasterSpan() {
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            if (const double value = PixelValue(column, row); value != kNoData) {
                lowest = std::min(lowest, static_cast<int>(value));
                highest = std::max(highest, static_cast<int>(value));
            }
        }
    }
    return {lowest, highest};
}

void MakeRaster(const QString& path) {
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(),
                                      kWidth, kHeight, 1, GDT_Int16, nullptr);
    double transform[6] = {500000, 30, 0, 4000000, 0, -30};
    GDALSetGeoTransform(dataset, transform);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALSetRasterNoDataValue(band, kNoData);
    std::vector<double> values(static_cast<std::size_t>(kWidth) * kHeight);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            values[static_cast<std::size_t>(row) * kWidth + column] = PixelValue(column, row);
        }
    }
    if (GDALRasterIO(band, GF_Write, 0, 0, kWidth, kHeight, values.data(), kWidth, kHeight,
                     GDT_Float64, 0, 0) != CE_None) {
        qFatal("cannot write the raster");
    }
    GDALClose(dataset);
}

// GDAL's cells of `view` of the raster at `path`, read in one go with `resampling`, as the
// grid holds them: rounded, and no data for the no-data value; nothing beyond the view.
std::unique_ptr<data::ElevationGridCells> GdalCells(const QString& path,
                                                    const exchange::ViewRequest& view,
                                                    GDALRIOResampleAlg resampling) {
    GDALDatasetH dataset = GDALOpen(path.toUtf8().constData(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = view.left;
    extra.dfYOff = view.top;
    extra.dfXSize = std::min(view.columns * view.across, kWidth - view.left);
    extra.dfYSize = std::min(view.rows * view.down, kHeight - view.top);
    // The pixels the window touches, as the child asks for them: GDAL reads a window given as
    // the whole raster with a smaller floating one in chunks whose edges may cut a cell.
    const int x0 = static_cast<int>(std::floor(extra.dfXOff));
    const int y0 = static_cast<int>(std::floor(extra.dfYOff));
    const int x1 = std::min(kWidth, static_cast<int>(std::ceil(extra.dfXOff + extra.dfXSize)));
    const int y1 = std::min(kHeight, static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)));
    std::vector<double> values(static_cast<std::size_t>(view.columns) * view.rows);
    if (GDALRasterIOEx(band, GF_Read, x0, y0, x1 - x0, y1 - y0, values.data(), view.columns,
                       view.rows, GDT_Float64, 0, 0, &extra) != CE_None) {
        qFatal("GDAL cannot read the reference");
    }
    GDALClose(dataset);
    auto cells = std::make_unique<data::ElevationGridCells>();
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            const double value = x < view.columns && y < view.rows
                                     ? values[static_cast<std::size_t>(y) * view.columns + x]
                                     : kNoData;
            if (value == kNoData) {
                cells->SetNoData(x, y);
            } else {
                cells->Set(x, y, static_cast<std::int32_t>(std::round(value)));
            }
        }
    }
    return cells;
}

// The first cell where two grids differ, in value or in data, or nothing.
std::optional<QString> FirstDifference(const data::ElevationGridCells& actual,
                                       const data::ElevationGridCells& expected) {
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            if (actual.HasData(x, y) != expected.HasData(x, y) || actual(x, y) != expected(x, y)) {
                return QStringLiteral("cell (%1, %2): %3 (%4), GDAL's %5 (%6)")
                    .arg(x)
                    .arg(y)
                    .arg(actual(x, y))
                    .arg(actual.HasData(x, y) ? "data" : "no data")
                    .arg(expected(x, y))
                    .arg(expected.HasData(x, y) ? "data" : "no data");
            }
        }
    }
    return std::nullopt;
}

// Every picture the map paints over its whole area while the window's Open still waits for
// the raster's cells (the window has no raster's place yet): what the screen shows meanwhile,
// taken from the picture the paint draws.
class PaintsWhileOpening final : public QObject {
  public:
    explicit PaintsWhileOpening(const testsupport::FormFixture& fixture) : fixture_(fixture) {
        fixture_.Surface().installEventFilter(this);
    }
    ~PaintsWhileOpening() override { fixture_.Surface().removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fixture_.form->Origin().IsRaster() &&
            static_cast<QPaintEvent*>(event)->region().contains(
                QRect(0, 0, data::GridColumns, data::GridRows))) {
            painted.push_back(fixture_.Map().copy());
        }
        return false;
    }
    std::vector<QImage> painted;

  private:
    const testsupport::FormFixture& fixture_;
};

// The first picture the map paints over its whole area while a move away from `before` still
// waits for its cells, and what the readouts say of a cell then: the pointer is moved over the
// map as that picture shows.
class PaintsWhileMoving final : public QObject {
  public:
    PaintsWhileMoving(const testsupport::FormFixture& fixture, const origin::View& before,
                      QPoint pointer)
        : fixture_(fixture), before_(before), pointer_(pointer) {
        fixture_.Surface().installEventFilter(this);
    }
    ~PaintsWhileMoving() override { fixture_.Surface().removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && fixture_.form->Origin().view == before_ &&
            static_cast<QPaintEvent*>(event)->region().contains(
                QRect(0, 0, data::GridColumns, data::GridRows))) {
            painted = fixture_.Map().copy();
            QMouseEvent move(QEvent::MouseMove, QPointF(pointer_),
                             fixture_.Surface().mapToGlobal(QPointF(pointer_)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&fixture_.Surface(), &move);
            statusLine = fixture_.Control<window::ElidedLabel>("StatusLine")->WholeText();
            spot = fixture_.Text("EditElevation");
        }
        return false;
    }
    std::optional<QImage> painted;
    QString statusLine;  // as the picture showed
    QString spot;

  private:
    const testsupport::FormFixture& fixture_;
    const origin::View before_;
    const QPoint pointer_;
};

}  // namespace

class ViewPreviewTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir files_;
    QString raster_;

  private slots:
    void initTestCase() {
        GDALAllRegister();
        QVERIFY(files_.isValid());
        raster_ = files_.filePath(QStringLiteral("wide.tif"));
        MakeRaster(raster_);
    }

    // The child's first picture is GDAL's nearest read of the whole view, and the cells that
    // follow it GDAL's averaged read, as without a first picture.
    void firstPictureThenAveragedCells() {
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster_, progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        const exchange::ViewRequest view = origin::WholeView(session.Facts());
        QVERIFY(view.across > 1);
        std::vector<std::unique_ptr<data::ElevationGridCells>> previews;
        auto grid = std::make_unique<data::ElevationGridCells>();
        const auto outcome =
            session.ReadView(view, *grid, [&](const data::ElevationGridCells& preview) {
                previews.push_back(std::make_unique<data::ElevationGridCells>(preview));
            });
        QVERIFY2(outcome.kind == window::RasterSession::Outcome::Kind::Done,
                 qPrintable(outcome.reason));
        QCOMPARE(previews.size(), 1U);
        const auto nearest = GdalCells(raster_, view, GRIORA_NearestNeighbour);
        const auto averaged = GdalCells(raster_, view, GRIORA_Average);
        QVERIFY(FirstDifference(*nearest, *averaged));  // the texture tells them apart
        const auto previewWrong = FirstDifference(*previews.front(), *nearest);
        QVERIFY2(!previewWrong, qPrintable(previewWrong.value_or(QString())));
        const auto cellsWrong = FirstDifference(*grid, *averaged);
        QVERIFY2(!cellsWrong, qPrintable(cellsWrong.value_or(QString())));
    }

    // A view asked while another is read (from a handler its wait runs) would need a grid that
    // the child is writing: it is refused, and the first view's cells stay GDAL's. Once that
    // view is taken, its grids are free again for the next view.
    void viewAskedDuringAViewIsRefused() {
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster_, progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        const exchange::ViewRequest whole = origin::WholeView(session.Facts());
        const exchange::ViewRequest small{10, 20, 1, 1, 40, 30};
        auto grid = std::make_unique<data::ElevationGridCells>();
        auto aside = std::make_unique<data::ElevationGridCells>();
        std::vector<window::RasterSession::Outcome> during;
        const auto outcome = session.ReadView(whole, *grid, [&](const data::ElevationGridCells&) {
            during.push_back(session.ReadView(small, *aside));
        });
        QVERIFY2(outcome.kind == window::RasterSession::Outcome::Kind::Done,
                 qPrintable(outcome.reason));
        QCOMPARE(during.size(), 1U);
        QCOMPARE(during.front().kind, window::RasterSession::Outcome::Kind::Failed);
        QVERIFY2(during.front().reason.contains(QStringLiteral("still being written")),
                 qPrintable(during.front().reason));
        const auto wholeWrong = FirstDifference(*grid, *GdalCells(raster_, whole, GRIORA_Average));
        QVERIFY2(!wholeWrong, qPrintable(wholeWrong.value_or(QString())));
        const auto after = session.ReadView(small, *aside);
        QVERIFY2(after.kind == window::RasterSession::Outcome::Kind::Done,
                 qPrintable(after.reason));
        const auto smallWrong =
            FirstDifference(*aside, *GdalCells(raster_, small, GRIORA_NearestNeighbour));
        QVERIFY2(!smallWrong, qPrintable(smallWrong.value_or(QString())));
    }

    // A view whose cells average whole windows of pixels is summed about as quickly as its
    // nearest pixels are read: its averaged cells come without a first picture.
    void summedViewWithoutFirstPicture() {
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster_, progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        const exchange::ViewRequest view{4, 0, 2, 2, 492, 550};  // a million pixels and more
        int previews = 0;
        auto grid = std::make_unique<data::ElevationGridCells>();
        const auto outcome =
            session.ReadView(view, *grid, [&](const data::ElevationGridCells&) { ++previews; });
        QVERIFY2(outcome.kind == window::RasterSession::Outcome::Kind::Done,
                 qPrintable(outcome.reason));
        QCOMPARE(previews, 0);
        const auto wrong = FirstDifference(*grid, *GdalCells(raster_, view, GRIORA_Average));
        QVERIFY2(!wrong, qPrintable(wrong.value_or(QString())));
    }

    // While the first picture shows, the cells the readout reads, the statistics and the place
    // of the cells are still those held before the Open; after it, the averaged cells are held.
    void stateWaitsForAveragedCells() {
        data::ElevationState state;
        state.ElevationGrid.Set(3, 4, 1234);
        state.RangeMin = 17;
        state.RangeMax = 1234;
        state.ElevationHistogram[5] = 99;
        const data::ElevationState before = state;
        fakes::RecordingProgressBar progress;
        QStringList told;
        window::GridOpening opening(state, progress,
                                    [&](const QString& message) { told << message; });
        opening.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        int previews = 0;
        opening.SetPreviewListener([&](const data::ElevationState& preview) {
            ++previews;
            QVERIFY(!opening.Origin().IsRaster());
            QCOMPARE(state.RangeMin, before.RangeMin);
            QCOMPARE(state.RangeMax, before.RangeMax);
            QVERIFY(state.ElevationHistogram == before.ElevationHistogram);
            QVERIFY(!FirstDifference(state.ElevationGrid, before.ElevationGrid));
            // The picture's own span, from its own cells.
            const auto span = data::SpanOfData(preview.ElevationGrid);
            QVERIFY(span);
            QCOMPARE(preview.RangeMin, span->lowest);
            QCOMPARE(preview.RangeMax, span->highest);
        });
        opening.Open(raster_);
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        QCOMPARE(previews, 1);
        QVERIFY(opening.Origin().IsRaster());
        const auto averaged = GdalCells(raster_, opening.Origin().view, GRIORA_Average);
        const auto wrong = FirstDifference(state.ElevationGrid, *averaged);
        QVERIFY2(!wrong, qPrintable(wrong.value_or(QString())));
    }

    // The real window puts the first picture on the screen while the Open waits for the
    // averaged cells: a paint of the whole map shows the nearest cells in colour.
    void windowPaintsFirstPictureDuringOpen() {
        testsupport::FormFixture fixture;
        fixture.MakeShownRasterForm();
        std::vector<QImage> painted;
        {
            PaintsWhileOpening paints(fixture);
            fixture.Open(raster_);
            painted = std::move(paints.painted);
        }
        QVERIFY2(fixture.messages.isEmpty(), qPrintable(fixture.messages.join('\n')));
        QVERIFY(!painted.empty());
        data::ElevationState preview = *fixture.state;
        preview.ElevationGrid =
            *GdalCells(raster_, fixture.form->Origin().view, GRIORA_NearestNeighbour);
        data::ComputeElevationStatistics(preview);
        fakes::RecordingProgressBar progress;
        platform::MemoryMapSurface expected(data::GridColumns, data::GridRows, 0);
        render::RenderElevation(preview, expected, progress);
        CHECK_PICTURE(
            painted.front(),
            [&](int x, int y) { return window::RetainedImage::ToArgb(expected.Pixel(x, y)); },
            QStringLiteral("first-picture-painted"));
    }

    // A zoom-out to a view averaged slowly shows its first picture too. While it stands, the
    // state held, the place of the cells and the ring reads of the relief are those of the view
    // before; the picture is drawn in the range held, so a colour keeps its elevation. Then
    // the averaged cells are held.
    void viewStateWaitsForAveragedCells() {
        data::ElevationState state;
        fakes::RecordingProgressBar progress;
        QStringList told;
        window::GridOpening opening(state, progress,
                                    [&](const QString& message) { told << message; });
        opening.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        opening.Open(raster_);
        const origin::View whole = opening.Origin().view;
        const origin::View closer = origin::ZoomedIn(*opening.Origin().raster, whole, 246, 281);
        QVERIFY(opening.ShowView(closer, [&](const QString& message) { told << message; }));
        state.RangeMin = 333;  // a range of the user's own, not the picture's
        state.RangeMax = 1444;
        const data::ElevationState before = state;
        int previews = 0;
        opening.SetPreviewListener([&](const data::ElevationState& preview) {
            ++previews;
            QVERIFY(opening.CellsPending());
            QVERIFY(opening.Origin().view == closer);
            QVERIFY(!FirstDifference(state.ElevationGrid, before.ElevationGrid));
            QCOMPARE(preview.RangeMin, before.RangeMin);
            QCOMPARE(preview.RangeMax, before.RangeMax);
            const auto nearest = GdalCells(raster_, whole, GRIORA_NearestNeighbour);
            const auto wrong = FirstDifference(preview.ElevationGrid, *nearest);
            QVERIFY2(!wrong, qPrintable(wrong.value_or(QString())));
            data::ElevationGridCells aside;
            QVERIFY(!opening.ReadAside({0, 0, 1, 1, 10, 10}, aside));
        });
        QVERIFY(opening.ShowView(whole, [&](const QString& message) { told << message; }));
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        QCOMPARE(previews, 1);
        QVERIFY(!opening.CellsPending());
        QVERIFY(opening.Origin().view == whole);
        const auto wrong =
            FirstDifference(state.ElevationGrid, *GdalCells(raster_, whole, GRIORA_Average));
        QVERIFY2(!wrong, qPrintable(wrong.value_or(QString())));
    }

    // The real window: a wheel step out paints the nearest cells in the range held, a readout
    // then names no cell (the cells held are the closer view's), and the averaged picture
    // replaces the first one.
    void windowZoomOutPaintsFirstPictureThenAveraged() {
        testsupport::FormFixture fixture;
        fixture.MakeShownRasterForm();
        fixture.Open(raster_);
        // The pictures below are drawn in the range held: it must not change under them when
        // the raster's own range comes.
        const auto [lowest, highest] = RasterSpan();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.form->Origin().span.lowest == lowest &&
                                     fixture.form->Origin().span.highest == highest,
                                 60000);
        QCoreApplication::processEvents();
        const QPoint centre(200, 250);
        fixture.Wheel(centre, 1);
        QCoreApplication::processEvents();  // the closer view's own paint
        const origin::View closer = fixture.form->Origin().view;
        QVERIFY(origin::PixelsPerCell(closer) < 2.5);
        data::ElevationState preview = *fixture.state;
        std::optional<QImage> painted;
        QString statusLine;
        QString spot;
        {
            PaintsWhileMoving paints(fixture, closer, QPoint(100, 80));
            fixture.Wheel(centre, -1);
            painted = std::move(paints.painted);
            statusLine = paints.statusLine;
            spot = paints.spot;
        }
        QVERIFY2(fixture.messages.isEmpty(), qPrintable(fixture.messages.join('\n')));
        const origin::View whole = fixture.form->Origin().view;
        QVERIFY(whole != closer);
        QVERIFY(painted);
        QVERIFY2(!statusLine.startsWith(QStringLiteral("Cell")), qPrintable(statusLine));
        QVERIFY2(statusLine.startsWith(QStringLiteral("wide.tif")), qPrintable(statusLine));
        QCOMPARE(spot, QString());
        preview.ElevationGrid = *GdalCells(raster_, whole, GRIORA_NearestNeighbour);
        fakes::RecordingProgressBar progress;
        platform::MemoryMapSurface expected(data::GridColumns, data::GridRows, 0);
        render::RenderElevation(preview, expected, progress);
        CHECK_PICTURE(
            *painted,
            [&](int x, int y) { return window::RetainedImage::ToArgb(expected.Pixel(x, y)); },
            QStringLiteral("zoom-out-first-picture"));
        const auto wrong = FirstDifference(fixture.state->ElevationGrid,
                                           *GdalCells(raster_, whole, GRIORA_Average));
        QVERIFY2(!wrong, qPrintable(wrong.value_or(QString())));
        CHECK_PICTURE(fixture.Map(), fixture.RenderedMap(),
                      QStringLiteral("zoom-out-averaged-picture"));
        const QString after = fixture.Control<window::ElidedLabel>("StatusLine")->WholeText();
        QVERIFY2(after.startsWith(QStringLiteral("Cell 100, 80")), qPrintable(after));
    }
};

VIEWER_TEST_MAIN(ViewPreviewTest)
#include "ViewPreviewTest.moc"
