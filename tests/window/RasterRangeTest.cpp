// A raster's own span in the controls: a lone peak and a pit that the whole view's averaged
// cells hide still set the sliders' ends once the child has read every pixel, to GDAL's own
// exact minimum and maximum; no data and values that are not numbers are left out, and the
// statistics still count the cells on the map.

#include <gdal.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "FormFixture.h"
#include "ViewerTestMain.h"

namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 1200;  // far more than the map's cells: the whole view is averaged

struct RangeCase {
    const char* name;
    GDALDataType type;
    std::function<double(int, int)> value;
};

bool Peak(int x, int y) {
    return x == 731 && y == 455;
}

bool Pit(int x, int y) {
    return x == 1103 && y == 870;
}

bool Void(int x, int y) {
    return x < 40 && y < 30;
}

double Slope(int x, int y) {
    return 3000 + x + y / 2.0;
}

// A GeoTIFF in UTM zone 33N with -9999 for no data.
void MakeRaster(const std::string& path, const RangeCase& c) {
    GDALAllRegister();
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kWidth, kHeight, 1, c.type, nullptr);
    double transform[6] = {500000, 30, 0, 4650000, 0, -30};
    GDALSetGeoTransform(raster, transform);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    GDALSetRasterNoDataValue(band, -9999);
    std::vector<double> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[static_cast<std::size_t>(x)] = c.value(x, y);
        }
        if (GDALRasterIO(band, GF_Write, 0, y, kWidth, 1, row.data(), kWidth, 1, GDT_Float64, 0,
                         0) != CE_None) {
            qFatal("the raster was not written");
        }
    }
    GDALClose(raster);
}

// GDAL's exact range, as the whole elevations that hold it.
std::pair<int, int> GdalSpan(const std::string& path) {
    GDALDatasetH raster = GDALOpen(path.c_str(), GA_ReadOnly);
    double minMax[2] = {0, 0};
    GDALComputeRasterMinMax(GDALGetRasterBand(raster, 1), FALSE, minMax);
    GDALClose(raster);
    return {static_cast<int>(std::floor(minMax[0])), static_cast<int>(std::ceil(minMax[1]))};
}

// A tiled GeoTIFF of `width` x `height` whose only block written holds 100 m and one peak of
// 9000 m: the rest reads as no data without being stored, so that a raster beyond the range's
// bound costs the disk nothing.
void MakeSparseRaster(const std::string& path, int width, int height) {
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1,
                                     GDT_Int16, const_cast<char**>(options));
    double transform[6] = {500000, 30, 0, 4650000, 0, -30};
    GDALSetGeoTransform(raster, transform);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    GDALSetRasterNoDataValue(band, -9999);
    constexpr int kBlock = 256;
    std::vector<std::int16_t> block(kBlock * kBlock, 100);
    block[kBlock * 100 + 100] = 9000;
    if (GDALRasterIO(band, GF_Write, 0, 0, kBlock, kBlock, block.data(), kBlock, kBlock, GDT_Int16,
                     0, 0) != CE_None) {
        qFatal("the raster was not written");
    }
    GDALClose(raster);
}

// The tool tips a widget shows, in order, as they change.
class TipsSeen : public QObject {
  public:
    explicit TipsSeen(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
    ~TipsSeen() override { widget_.removeEventFilter(this); }
    TipsSeen(const TipsSeen&) = delete;
    TipsSeen& operator=(const TipsSeen&) = delete;

    QStringList Shown() const { return shown_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::ToolTipChange) {
            shown_ << widget_.toolTip();
        }
        return false;
    }

  private:
    QWidget& widget_;
    QStringList shown_;
};

}  // namespace

class RasterRangeTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    int HighestCellWithData() const {
        int highest = std::numeric_limits<int>::min();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                if (state->ElevationGrid.HasData(x, y)) {
                    highest = std::max(highest, state->ElevationGrid(x, y));
                }
            }
        }
        return highest;
    }

  private slots:
    void init() { MakeShownRasterForm(); }

    void slidersTakeTheRastersOwnRange() {
        const RangeCase cases[] = {
            {"whole metres", GDT_Int16,
             [](int x, int y) {
                 return Peak(x, y) ? 8500 : Pit(x, y) ? 1200 : Void(x, y) ? -9999 : Slope(x, y);
             }},
            {"fractions and not a number", GDT_Float32,
             [](int x, int y) {
                 return Peak(x, y)   ? 8500.25
                        : Pit(x, y)  ? 1200.75
                        : Void(x, y) ? std::nan("")
                        : x == 0     ? -9999
                                     : Slope(x, y);
             }},
        };
        for (const RangeCase& c : cases) {
            const std::string path = files.filePath(QStringLiteral("range.tif")).toStdString();
            MakeRaster(path, c);
            const auto [lowest, highest] = GdalSpan(path);
            Open(QString::fromStdString(path));
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            auto* minBar = Control<QSlider>("TrackBarMin");
            auto* maxBar = Control<QSlider>("TrackBarMax");
            // The range comes after the first picture, whenever the child has read it.
            QTRY_COMPARE_WITH_TIMEOUT(maxBar->maximum(), highest, 60000);
            QCOMPARE(maxBar->minimum(), lowest);
            QCOMPARE(minBar->minimum(), lowest);
            QCOMPARE(minBar->maximum(), highest);
            const auto* slice = Control<QSlider>("TrackBarSlice");
            QVERIFY(state->Scale.SliceElevation(slice->minimum()) >= highest);
            QVERIFY(state->Scale.SliceElevation(slice->maximum()) <= lowest);
            // The averaged cells hide the peak; the statistics still count them.
            QVERIFY(HighestCellWithData() < highest);
            QCOMPARE(state->RangeMax, HighestCellWithData());
            QCOMPARE(Text("EditMax"), QString::number(HighestCellWithData()));
        }
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        QCOMPARE(Control<QSlider>("TrackBarMax")->minimum(), 0);
        QCOMPARE(Control<QSlider>("TrackBarMax")->maximum(), 3500);
    }

    // A range end moved before the raster's own range has come stays where the user put it,
    // within the new span; the end not moved takes the cells' statistics as before.
    void aSliderMovedBeforeTheRangeComesKeepsItsPlace() {
        const QString path = files.filePath(QStringLiteral("sparse-moved.tif"));
        MakeSparseRaster(path.toStdString(), 8192, 8192);
        Open(path);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        auto* maxBar = Control<QSlider>("TrackBarMax");
        auto* minBar = Control<QSlider>("TrackBarMin");
        QVERIFY2(maxBar->maximum() < 9000, "the range came before the slider could be moved");
        const int cellsLowest = minBar->value();
        const int chosen = maxBar->value() - 5;
        maxBar->setValue(chosen);
        QCOMPARE(Text("EditMax"), QString::number(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(maxBar->maximum(), 9000, 60000);
        QCOMPARE(maxBar->value(), chosen);
        QCOMPARE(Text("EditMax"), QString::number(chosen));
        QCOMPARE(state->RangeMax, chosen);
        QCOMPARE(minBar->value(), cellsLowest);
    }

    // Up to 64 M pixels the raster's own range is asked for; beyond, the view's span stays. The
    // child reads the range between other requests: a view asked after the Open comes before
    // it, and the range, when asked for, later.
    // While the child reads the raster's own range, the range's fields and sliders tell in their
    // tips how much of it is read, rising; the tips go once the range has come, and a grid file
    // opened next shows none.
    void theRangesProgressShowsUntilItComes() {
        const QString path = files.filePath(QStringLiteral("sparse-progress.tif"));
        MakeSparseRaster(path.toStdString(), 8192, 8192);
        auto* maxEdit = Control<QLineEdit>("EditMax");
        TipsSeen seen(*maxEdit);
        Open(path);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(Control<QSlider>("TrackBarMax")->maximum(), 9000, 60000);
        const QStringList shown = seen.Shown();
        QVERIFY2(!shown.isEmpty() && shown.back().isEmpty(), qPrintable(shown.join('|')));
        int lastPercent = -1;
        int progressTips = 0;
        for (const QString& tip : shown.mid(0, shown.size() - 1)) {
            if (tip.isEmpty()) {
                continue;  // the tips of the file shown before, put back as the Open begins
            }
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^Range of the raster: (\\d+) % read$"))
                    .match(tip);
            QVERIFY2(match.hasMatch(), qPrintable(tip));
            const int percent = match.captured(1).toInt();
            QVERIFY2(percent >= lastPercent && percent <= 100, qPrintable(shown.join('|')));
            lastPercent = percent;
            ++progressTips;
        }
        QVERIFY2(progressTips > 1, qPrintable(shown.join('|')));
        for (const char* name : {"EditMax", "EditMin", "TrackBarMax", "TrackBarMin"}) {
            QCOMPARE(Control<QWidget>(name)->toolTip(), QString());
        }
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        QVERIFY(!form->RastersRangeAsked());
        QCOMPARE(maxEdit->toolTip(), QString());
    }

    void onlyRastersWithinTheBoundAskForTheirRange() {
        const struct {
            int width;
            int height;
            bool asks;
        } cases[] = {{8192, 8192, true}, {8193, 8192, false}};
        for (const auto& c : cases) {
            const QString path = files.filePath(QStringLiteral("sparse-%1.tif").arg(c.width));
            MakeSparseRaster(path.toStdString(), c.width, c.height);
            Open(path);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            const QPoint peakCell(100 * data::GridColumns / c.width,
                                  100 * data::GridRows / c.height);
            Wheel(peakCell, 1);
            QVERIFY(form->Origin().view.across < static_cast<double>(c.width) / data::GridColumns);
            QCOMPARE(form->RastersRangeAsked(), c.asks);
            auto* maxBar = Control<QSlider>("TrackBarMax");
            if (c.asks) {
                QTRY_COMPARE_WITH_TIMEOUT(maxBar->maximum(), 9000, 60000);
            } else {
                QVERIFY2(maxBar->maximum() < 9000, qPrintable(QString::number(maxBar->maximum())));
            }
        }
    }
};

VIEWER_TEST_MAIN(RasterRangeTest)
#include "RasterRangeTest.moc"
