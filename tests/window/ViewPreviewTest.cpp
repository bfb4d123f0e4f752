// A whole raster too large to average at once is shown first from the pixels nearest the
// cells' centres, then from its averaged cells. Both pictures are checked against GDAL's own
// reads of the view in this process, and the state held (the readout's cells, the statistics,
// the place of the cells) against what it was before the Open, while the first picture shows.

#include <gdal.h>

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ViewerTestMain.h"
#include "data/ElevationState.h"
#include "fakes/RecordingWindow.h"
#include "origin/RasterView.h"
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
    std::vector<double> values(static_cast<std::size_t>(view.columns) * view.rows);
    if (GDALRasterIOEx(band, GF_Read, 0, 0, kWidth, kHeight, values.data(), view.columns, view.rows,
                       GDT_Float64, 0, 0, &extra) != CE_None) {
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

    // A grid lent the cells of a view draws from the memory shared with the child: the views
    // read after it, their first pictures too, go to other grids of that memory and leave its
    // cells as they were. With two grids lent, a third view has nowhere to go and is refused
    // until one of them takes its own copy.
    void lentCellsStayWhileOtherViewsAreRead() {
        using Kind = window::RasterSession::Outcome::Kind;
        using Delivery = window::RasterSession::Delivery;
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster_, progress);
        QCOMPARE(session.Start().kind, Kind::Done);
        const exchange::ViewRequest whole = origin::WholeView(session.Facts());
        const exchange::ViewRequest corner{0, 0, 1, 1, data::GridColumns, data::GridRows};
        auto shown = std::make_unique<data::ElevationGridCells>();
        QCOMPARE(session.ReadView(whole, *shown, {}, Delivery::Lent).kind, Kind::Done);
        QVERIFY(shown->Lent());
        const auto averaged = GdalCells(raster_, whole, GRIORA_Average);
        auto other = std::make_unique<data::ElevationGridCells>();
        int previews = 0;
        const auto countPreview = [&](const data::ElevationGridCells&) { ++previews; };
        for (const auto& view : {corner, whole, corner}) {
            QCOMPARE(session.ReadView(view, *other, countPreview).kind, Kind::Done);
            QVERIFY(!other->Lent());
        }
        QCOMPARE(previews, 1);
        QCOMPARE(session.ReadView(corner, *other, {}, Delivery::Lent).kind, Kind::Done);
        QVERIFY(other->Cells().data() != shown->Cells().data());
        const auto cornerCells = GdalCells(raster_, corner, GRIORA_NearestNeighbour);
        const auto otherWrong = FirstDifference(*other, *cornerCells);
        QVERIFY2(!otherWrong, qPrintable(otherWrong.value_or(QString())));
        auto third = std::make_unique<data::ElevationGridCells>();
        QCOMPARE(session.ReadView(whole, *third).kind, Kind::Failed);
        const auto shownWrong = FirstDifference(*shown, *averaged);
        QVERIFY2(!shownWrong, qPrintable(shownWrong.value_or(QString())));
        other->Set(0, 0, 1);  // its own copy now: its grid is free again
        QCOMPARE(session.ReadView(whole, *third).kind, Kind::Done);
        const auto stillWrong = FirstDifference(*shown, *averaged);
        QVERIFY2(!stillWrong, qPrintable(stillWrong.value_or(QString())));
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
};

VIEWER_TEST_MAIN(ViewPreviewTest)
#include "ViewPreviewTest.moc"
