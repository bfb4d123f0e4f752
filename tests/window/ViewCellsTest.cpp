// The cells of views of rasters read by the converter child, checked against GDAL's own reads
// in this process: averaged where a cell covers several pixels, the nearest pixel where it
// covers less than one, and no data for the band's no-data value, a value that is not a
// number, a masked pixel and every cell beyond the view. Each cell's reference is a read of
// that cell's window alone, so a fault in how the child cuts, reads, orders, turns or flags
// the whole view shows.

#include <cpl_conv.h>
#include <gdal.h>

#include <QtTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "ViewerTestMain.h"
#include "data/ElevationState.h"
#include "fakes/RecordingWindow.h"
#include "origin/RasterView.h"
#include "window/RasterSession.h"

namespace {

QString Described(const std::optional<std::int32_t>& cell) {
    return cell.has_value() ? QString::number(cell.value_or(0)) : QStringLiteral("no data");
}

// Wider and taller than the blocks in which the child turns rows into columns.
constexpr int kWidth = 150;
constexpr int kHeight = 100;
constexpr double kNoData = -9999;

struct RasterKind {
    GDALDataType type;
    bool declaresNoData;  // -9999 in the holes
    bool nanHoles;        // NaN in the holes, nothing declared
    bool masked;          // a mask of the dataset leaves out some pixels and a corner block
};

// A block of holes that whole windows of 7 pixels from the corner cover exactly: cells (16, 9)
// to (17, 10) of such a view have no pixel with data.
bool InHoleBlock(int column, int row) {
    return column >= 112 && column < 126 && row >= 63 && row < 77;
}

// A pixel of the raster, north up: a slope with some texture, quarters in a Float32 band so
// that averages need rounding.
double PixelValue(const RasterKind& kind, int column, int row) {
    const bool hole = (column + 2 * row) % 11 == 0 || InHoleBlock(column, row);
    if (hole && (kind.declaresNoData || kind.nanHoles)) {
        return kind.nanHoles ? std::numeric_limits<double>::quiet_NaN() : kNoData;
    }
    const double slope = 100 + 7 * column - 3 * row + (column * row) % 5;
    return kind.type == GDT_Float32 ? slope + 0.25 * (column % 4) : slope;
}

bool PixelMasked(int column, int row) {
    return (column * 3 + row) % 7 == 0 || (column < 6 && row < 5);
}

// The raster as a GeoTIFF, its rows stored from the north, or from the south (its geotransform
// then steps north from its first row).
void MakeRaster(const QString& path, const RasterKind& kind, bool southUp, int width = kWidth,
                int height = kHeight) {
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(),
                                      width, height, 1, kind.type, nullptr);
    double transform[6] = {500000, 30, 0, 4000000, 0, -30};
    if (southUp) {
        transform[3] = 4000000 - 30.0 * height;
        transform[5] = 30;
    }
    GDALSetGeoTransform(dataset, transform);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (kind.declaresNoData) {
        GDALSetRasterNoDataValue(band, kNoData);
    }
    std::vector<double> values(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> mask(values.size());
    for (int row = 0; row < height; ++row) {
        const int stored = southUp ? height - 1 - row : row;
        for (int column = 0; column < width; ++column) {
            const auto at = static_cast<std::size_t>(stored) * width + column;
            values[at] = PixelValue(kind, column, row);
            mask[at] = PixelMasked(column, row) ? 0 : 255;
        }
    }
    if (GDALRasterIO(band, GF_Write, 0, 0, width, height, values.data(), width, height, GDT_Float64,
                     0, 0) != CE_None) {
        qFatal("cannot write the raster");
    }
    if (kind.masked && (GDALCreateMaskBand(band, GMF_PER_DATASET) != CE_None ||
                        GDALRasterIO(GDALGetMaskBand(band), GF_Write, 0, 0, width, height,
                                     mask.data(), width, height, GDT_Byte, 0, 0) != CE_None)) {
        qFatal("cannot write the mask");
    }
    GDALClose(dataset);
}

// GDAL's value of one window of the band into one value: averaged over a window of a pixel or
// more, placed exactly where it starts or ends inside pixels.
double ReadOne(GDALRasterBandH band, double left, double top, double width, double height) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = left;
    extra.dfYOff = top;
    extra.dfXSize = width;
    extra.dfYSize = height;
    const int x = static_cast<int>(std::floor(left));
    const int y = static_cast<int>(std::floor(top));
    const int right =
        std::min(GDALGetRasterBandXSize(band), static_cast<int>(std::ceil(left + width)));
    const int bottom =
        std::min(GDALGetRasterBandYSize(band), static_cast<int>(std::ceil(top + height)));
    double value = 0;
    if (GDALRasterIOEx(band, GF_Read, x, y, right - x, bottom - y, &value, 1, 1, GDT_Float64, 0, 0,
                       &extra) != CE_None) {
        qFatal("GDAL cannot read the reference");
    }
    return value;
}

// The cell the viewer should hold for the view's cell (x, y) of the north-up raster at
// `path`, or nothing for no data.
class ReferenceCells {
  public:
    explicit ReferenceCells(const QString& path)
        : dataset_(GDALOpen(path.toUtf8().constData(), GA_ReadOnly)),
          band_(GDALGetRasterBand(dataset_, 1)) {}
    ~ReferenceCells() { GDALClose(dataset_); }
    ReferenceCells(const ReferenceCells&) = delete;
    ReferenceCells& operator=(const ReferenceCells&) = delete;

    std::optional<std::int32_t> Cell(const exchange::ViewRequest& view, int x, int y) const {
        const bool enlarged = view.across < 1 || view.down < 1;
        double left = view.left + x * view.across;
        double top = view.top + y * view.down;
        double width = view.across;
        double height = view.down;
        if (enlarged) {  // the pixel under the cell's centre
            left = std::floor(left + view.across / 2);
            top = std::floor(top + view.down / 2);
            width = height = 1;
        }
        // Beyond the raster a cell has no data: averaged, when any of its pixels lies outside
        // (a whole view's last cell may end a rounding error beyond the edge).
        constexpr double kSlack = 1e-9;
        if (left < -kSlack || top < -kSlack ||
            left + width > GDALGetRasterBandXSize(band_) + kSlack ||
            top + height > GDALGetRasterBandYSize(band_) + kSlack) {
            return std::nullopt;
        }
        const double value = ReadOne(band_, left, top, width, height);
        const bool masked = (GDALGetMaskFlags(band_) & GMF_PER_DATASET) != 0 &&
                            ReadOne(GDALGetMaskBand(band_), left, top, width, height) == 0;
        int declared = FALSE;
        const double noData = GDALGetRasterNoDataValue(band_, &declared);
        if (masked || std::isnan(value) ||
            (declared && (value == noData || value == static_cast<float>(noData)))) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(std::round(value));
    }

  private:
    GDALDatasetH dataset_;
    GDALRasterBandH band_;
};

}  // namespace

Q_DECLARE_METATYPE(exchange::ViewRequest)

class ViewCellsTest : public QObject {
    Q_OBJECT

  private:
    // The child's cells of `view` of `raster`, each against the reference's.
    static void VerifyCells(const QString& raster, const ReferenceCells& reference,
                            const exchange::ViewRequest& view) {
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster, progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        VerifySessionCells(session, raster, reference, view);
    }

    // The cells of `view` that the child of `session` gives, each against the reference's.
    static void VerifySessionCells(window::RasterSession& session, const QString& raster,
                                   const ReferenceCells& reference,
                                   const exchange::ViewRequest& view) {
        auto grid = std::make_unique<data::ElevationGridCells>();
        const auto outcome = session.ReadView(view, *grid);
        QVERIFY2(outcome.kind == window::RasterSession::Outcome::Kind::Done,
                 qPrintable(outcome.reason));
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const bool inView = x < view.columns && y < view.rows;
                const std::optional<std::int32_t> expected =
                    inView ? reference.Cell(view, x, y) : std::nullopt;
                const std::optional<std::int32_t> shown =
                    grid->HasData(x, y) ? std::optional((*grid)(x, y)) : std::nullopt;
                if (shown != expected || (!expected && (*grid)(x, y) != 0)) {
                    QFAIL(qPrintable(QStringLiteral("%1: cell (%2, %3) is %4, GDAL's %5")
                                         .arg(raster)
                                         .arg(x)
                                         .arg(y)
                                         .arg(Described(shown), Described(expected))));
                }
            }
        }
    }

  private slots:
    void initTestCase() { GDALAllRegister(); }

    void cellsAreGdals_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("declaresNoData");
        QTest::addColumn<bool>("nanHoles");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<exchange::ViewRequest>("view");
        const exchange::ViewRequest views[] = {
            {1.3, 2.6, 2.7, 2.2, 50, 40},            // shrunk, cells ending inside pixels
            {2, 1, 3, 3, 45, 30},                    // shrunk by whole pixels
            {0, 0, 150.0 / 52, 100.0 / 41, 52, 41},  // the whole raster
            {4, 3, 1, 1, 130, 90},                   // one pixel a cell
            {3.5, 2.25, 0.25, 0.25, 40, 36},         // enlarged
            {130.2, 80.63, 0.5, 0.4, 12, 17},        // enlarged by uneven steps
            {0, 0, 2, 2, 75, 50},                    // whole windows of 2, the whole raster
            {1, 1, 3, 3, 49, 33},                    // of 3, up to the bottom edge
            {0, 0, 7, 7, 21, 14},                    // of 7, some without any data
            {3, 0, 2, 3, 70, 33},                    // of 2 across and 3 down
            {100, 70, 2, 2, 40, 30},                 // of 2, reaching beyond the raster
        };
        // No cell's centre falls on a pixel's border, where the arithmetic of the view and of
        // its mirror for a raster stored from the south may take either pixel.
        const char* const viewNames[] = {"shrunk",       "shrunk whole",  "whole",
                                         "1:1",          "enlarged",      "enlarged unevenly",
                                         "windows of 2", "windows of 3",  "windows of 7",
                                         "windows 2x3",  "windows beyond"};
        const struct {
            const char* name;
            RasterKind kind;
        } kinds[] = {
            {"Int16 with no data", {GDT_Int16, true, false, false}},
            {"Float32 with NaN", {GDT_Float32, false, true, false}},
            {"Float32 with no data and a mask", {GDT_Float32, true, false, true}},
            {"Int16 with a mask", {GDT_Int16, false, false, true}},
        };
        for (const auto& kind : kinds) {
            for (std::size_t v = 0; v < std::size(views); ++v) {
                QTest::addRow("%s, %s", kind.name, viewNames[v])
                    << static_cast<int>(kind.kind.type) << kind.kind.declaresNoData
                    << kind.kind.nanHoles << kind.kind.masked << views[v];
            }
        }
    }
    // The raster stored north up and south up: both give GDAL's cells of the north-up one.
    void cellsAreGdals() {
        QFETCH(int, type);
        QFETCH(bool, declaresNoData);
        QFETCH(bool, nanHoles);
        QFETCH(bool, masked);
        QFETCH(exchange::ViewRequest, view);
        const RasterKind kind{static_cast<GDALDataType>(type), declaresNoData, nanHoles, masked};
        const QString northUp = files_.filePath(QStringLiteral("north.tif"));
        const QString southUp = files_.filePath(QStringLiteral("south.tif"));
        MakeRaster(northUp, kind, false);
        MakeRaster(southUp, kind, true);
        const ReferenceCells reference(northUp);
        for (const QString& raster : {northUp, southUp}) {
            VerifyCells(raster, reference, view);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    void largeViewsAreGdals_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("an SRTM tile's size, read in one piece") << 2600 << 2600;
        QTest::addRow("more pixels than one read takes, read in strips") << 4200 << 4100;
    }
    // The whole of a raster of millions of pixels, zoomed out as the map shows it first.
    void largeViewsAreGdals() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString path = files_.filePath(QStringLiteral("large.tif"));
        MakeRaster(path, {GDT_Int16, true, false, false}, false, width, height);
        const ReferenceCells reference(path);
        VerifyCells(
            path, reference,
            {0, 0, static_cast<double>(width) / 492, static_cast<double>(height) / 480, 492, 480});
    }

    // A raster read in strips: its whole view keeps its sums, from which an aligned zoomed-out
    // view is answered, and its cells, which answer the whole view asked again after a zoom;
    // both as GDAL reads them.
    void viewsAfterTheWholeViewAreGdals() {
        const QString path = files_.filePath(QStringLiteral("kept.tif"));
        MakeRaster(path, {GDT_Int16, true, false, false}, false, 4200, 4100);
        const ReferenceCells reference(path);
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), path, progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        const exchange::ViewRequest whole{0, 0, 4200.0 / 492, 4100.0 / 480, 492, 480};
        const exchange::ViewRequest views[] = {
            whole,
            {16, 32, 8, 8, 492, 480},      // on the sums' windows
            {2000, 2000, 1, 1, 492, 563},  // a zoom to full resolution
            whole,                         // Ctrl+0
        };
        for (const exchange::ViewRequest& view : views) {
            VerifySessionCells(session, path, reference, view);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // The views the wheel and a drag make, each corner on whole windows of its step, which
        // the kept sums' windows divide: the closer ones, and one reaching beyond the raster.
        const origin::RasterFacts& facts = session.Facts();
        const origin::View closer = origin::ZoomedIn(facts, origin::WholeView(facts), 301, 207);
        const origin::View closest = origin::ZoomedIn(facts, closer, 13, 540);
        const origin::View beyond = origin::Panned(facts, closest, 400, -300);
        const origin::View back = origin::ZoomedOut(facts, beyond, 480, 20);
        QCOMPARE(closer.across, 8.0);
        QCOMPARE(closest.across, 4.0);
        for (const origin::View& view : {closer, closest, beyond, back}) {
            QVERIFY(std::fmod(view.left, view.across) == 0 && std::fmod(view.top, view.down) == 0);
            VerifySessionCells(session, path, reference, view);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        QVERIFY(beyond.left < 0 && back.left < 0);
    }

  private:
    QTemporaryDir files_;
};

VIEWER_TEST_MAIN(ViewCellsTest)
#include "ViewCellsTest.moc"
