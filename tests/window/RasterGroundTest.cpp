// Rasters read as the ground they describe: their own span in the controls and the sweeps,
// cells without data shown and saved as nothing, relief at the ground's scale, and the status
// line's place of the pointer, checked against GDAL's own tools.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <sstream>

#include "FormFixture.h"
#include "RunProgram.h"
#include "ViewerTestMain.h"

namespace {

// The text of an ESRI ASCII grid of `width` x `height` pixels of `cellSize`, its top-left
// corner at (left, top), elevation `value(x, y)` in pixel (x, y) and -9999 for no data.
std::string AsciiGrid(int width, int height, double cellSize, double left, double top,
                      const std::function<std::string(int, int)>& value) {
    std::ostringstream text;
    text.precision(17);
    text << "ncols " << width << "\nnrows " << height << "\nxllcorner " << left << "\nyllcorner "
         << top - height * cellSize << "\ncellsize " << cellSize << "\nNODATA_value -9999\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            text << value(x, y) << (x + 1 < width ? ' ' : '\n');
        }
    }
    return text.str();
}

using testsupport::Run;

constexpr double kUtmLeft = 500000;
constexpr double kUtmTop = 4650000;

}  // namespace

class RasterGroundTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    // A GeoTIFF in UTM zone 33N (or `srs`) made from an ASCII grid by gdal_translate.
    QString MakeRaster(const QString& name, const std::string& grid,
                       const QString& srs = QStringLiteral("EPSG:32633")) {
        const QString source = WriteFile(name + QStringLiteral(".asc"), grid);
        const QString tiff = files.filePath(name + QStringLiteral(".tif"));
        Run(QStringLiteral("gdal_translate"),
            {QStringLiteral("-q"), QStringLiteral("-a_srs"), srs, source, tiff});
        return tiff;
    }
    QLabel& StatusLine() const { return *Control<QLabel>("StatusLine"); }
    void PointAt(int x, int y) {
        auto& surface = *Control<window::FormSurface>("Surface");
        const QPointF at(x + 0.25, y + 0.25);
        QMouseEvent move(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&surface, &move);
    }
    bool Transparent(int x, int y) const { return qAlpha(Map().pixel(x, y)) == 0; }
    // Each cell with data painted `color` by the sweep, and no other.
    void VerifySwept(QRgb color) const {
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                if ((Map().pixel(x, y) == color) != state->ElevationGrid.HasData(x, y)) {
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(x).arg(y)));
                }
            }
        }
    }

  private slots:
    void init() { MakeShownRasterForm(); }

    // Above 3500 m, below 0 and across 0: the fields give the true range, the sliders run over
    // it, Flood and Raze paint every cell with data and nothing else, and a grid file opened
    // afterwards has its fixed spans back.
    void spanOfTheGroundInTheControlsAndSweeps() {
        const struct {
            const char* name;
            int lowest;
            int highest;
        } rows[] = {{"himalaya", 3001, 8498}, {"sea-floor", -5200, -900}, {"coast", -1437, 2205}};
        for (const auto& row : rows) {
            const int lowest = row.lowest;
            const int highest = row.highest;
            Open(MakeRaster(QString::fromLatin1(row.name),
                            AsciiGrid(40, 30, 30, kUtmLeft, kUtmTop, [=](int x, int y) {
                                return std::to_string(lowest + (highest - lowest) * (x + 40 * y) /
                                                                   (40 * 30 - 1));
                            })));
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QCOMPARE(Text("EditMin"), QString::number(lowest));
            QCOMPARE(Text("EditMax"), QString::number(highest));
            for (const char* bar : {"TrackBarMin", "TrackBarMax"}) {
                QCOMPARE(Control<QSlider>(bar)->minimum(), lowest);
                QCOMPARE(Control<QSlider>(bar)->maximum(), highest);
            }
            QCOMPARE(Control<QSlider>("TrackBarMin")->value(), lowest);
            QCOMPARE(Control<QSlider>("TrackBarMax")->value(), highest);
            const auto* slice = Control<QSlider>("TrackBarSlice");
            QVERIFY(state->Scale.SliceElevation(slice->minimum()) >= highest);
            QVERIFY(state->Scale.SliceElevation(slice->maximum()) <= lowest);

            Click("ButtonFlood");
            VerifySwept(qRgb(0, 0, 255));
            Click("ButtonRaze");
            VerifySwept(qRgb(255, 0, 0));
            QCOMPARE(Control<QProgressBar>("ProgressBar1")->value(), 0);
            QCOMPARE(Control<QProgressBar>("ProgressBar1")->maximum(), 500);
        }
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        QCOMPARE(Control<QSlider>("TrackBarMax")->minimum(), 0);
        QCOMPARE(Control<QSlider>("TrackBarMax")->maximum(), 3500);
        QCOMPARE(Control<QSlider>("TrackBarSlice")->maximum(), 1000);
        QCOMPARE(Control<QSlider>("TrackBarSlice")->tickInterval(), 100);
    }

    // A void in the raster and the map beyond it: drawn as nothing in colour and in relief,
    // out of the range, an empty readout, and transparent in the saved picture, whose other
    // pixels are the screen's.
    void cellsWithoutDataAreNothing() {
        Open(MakeRaster(QStringLiteral("void"),
                        AsciiGrid(4, 3, 30, kUtmLeft, kUtmTop, [](int x, int y) {
                            return x == 2 && y == 1 ? std::string("-9999")
                                                    : std::to_string(10 * (1 + x + 4 * y));
                        })));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(Text("EditMin"), QStringLiteral("10"));
        constexpr int kBlock = 8;  // each pixel an 8 x 8 block of cells
        const QPoint voidCell(2 * kBlock + 3, kBlock + 3);
        const QPoint beyond(100, 100);
        QVERIFY(Transparent(voidCell.x(), voidCell.y()));
        QVERIFY(Transparent(beyond.x(), beyond.y()));
        QVERIFY(!Transparent(3, 3));

        PointAt(voidCell.x(), voidCell.y());
        QCOMPARE(Text("EditElevation"), QString());
        // The pixel's own elevation comes from the child.
        QTRY_VERIFY2(StatusLine().text().contains(QStringLiteral("no data")),
                     qPrintable(StatusLine().text()));
        PointAt(3, 3);
        QCOMPARE(Text("EditElevation"), QStringLiteral("10"));

        Click("ButtonSunUL");
        QVERIFY(Transparent(voidCell.x(), voidCell.y()));
        QVERIFY(!Transparent(3, 3));

        const QString path = files.filePath(QStringLiteral("saved.png"));
        form->SaveDialog1.AnswerWith([path] { return path; });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const QImage saved = QImage(path).convertToFormat(QImage::Format_ARGB32);
        const QColor background = form->palette().color(QPalette::Window);
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const QRgb shown = Transparent(x, y) ? background.rgb() : Map().pixel(x, y);
                const QRgb want = state->ElevationGrid.HasData(x, y) ? shown : qRgba(0, 0, 0, 0);
                if (saved.pixel(x, y) != want) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2: %3 saved, %4 wanted")
                                         .arg(x)
                                         .arg(y)
                                         .arg(saved.pixel(x, y), 8, 16)
                                         .arg(want, 8, 16)));
                }
            }
        }
    }

    // One tilted plane as 30 m cells in metres, as 90 m cells and as 30 m cells in feet: the
    // same ground shades the same, the outermost ring of the map included (the feet, rounded
    // to whole feet, within one gray level).
    void reliefAtTheGroundsScale() {
        constexpr int kWidth = data::GridColumns;
        constexpr int kHeight = data::GridRows;
        const auto metres = [](int x, int y) { return 1000 + 2 * x + 3 * y; };
        Open(MakeRaster(QStringLiteral("metres"),
                        AsciiGrid(kWidth, kHeight, 30, kUtmLeft, kUtmTop,
                                  [&](int x, int y) { return std::to_string(metres(x, y)); })));
        Click("ButtonSunUL");
        const QImage expected = Map().copy();
        QVERIFY(!Transparent(0, 0) && !Transparent(kWidth - 1, kHeight - 1));

        Open(MakeRaster(QStringLiteral("coarse"),
                        AsciiGrid(kWidth, kHeight, 90, kUtmLeft, kUtmTop,
                                  [&](int x, int y) { return std::to_string(3 * metres(x, y)); })));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        Click("ButtonSunUL");
        QCOMPARE(Map(), expected);

        const QString feet =
            MakeRaster(QStringLiteral("feet"),
                       AsciiGrid(kWidth, kHeight, 30, kUtmLeft, kUtmTop, [&](int x, int y) {
                           return std::to_string(std::lround(metres(x, y) / 0.3048));
                       }));
        WriteFile(QStringLiteral("feet.tif.aux.xml"),
                  "<PAMDataset><PAMRasterBand band=\"1\"><UnitType>ft</UnitType>"
                  "</PAMRasterBand></PAMDataset>\n");
        Open(feet);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        Click("ButtonSunUL");
        for (int x = 0; x < kWidth; ++x) {
            for (int y = 0; y < kHeight; ++y) {
                const int difference = qRed(Map().pixel(x, y)) - qRed(expected.pixel(x, y));
                if (std::abs(difference) > 1) {
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(x).arg(y)));
                }
            }
        }
    }

    // The cell's centre in the raster's system, and its longitude and latitude as GDAL's own
    // gdaltransform gives them, within a millionth of a degree; elsewhere, the file.
    void statusLineTellsWhereThePointerIs() {
        const QString raster = MakeRaster(QStringLiteral("utm"),
                                          AsciiGrid(1000, 800, 30, kUtmLeft, kUtmTop,
                                                    [](int x, int) { return std::to_string(x); }));
        Open(raster);
        for (const QPoint cell : {QPoint(0, 0), QPoint(250, 300), QPoint(491, 562)}) {
            PointAt(cell.x(), cell.y());
            const auto centre = origin::CellCentre(form->Origin(), cell.x(), cell.y());
            QVERIFY(centre);
            const QStringList lonLat = Run(QStringLiteral("gdaltransform"),
                                           {QStringLiteral("-s_srs"), QStringLiteral("EPSG:32633"),
                                            QStringLiteral("-t_srs"), QStringLiteral("EPSG:4326"),
                                            QStringLiteral("-output_xy")},
                                           QStringLiteral("%1 %2\n")
                                               .arg(centre->x, 0, 'f', 6)
                                               .arg(centre->y, 0, 'f', 6)
                                               .toUtf8())
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QTRY_VERIFY2(StatusLine().text().contains(QStringLiteral("Lon")),
                         qPrintable(StatusLine().text()));
            const QRegularExpression numbers(QStringLiteral(
                "X ([0-9.]+) m  Y ([0-9.]+) m   Lon (-?[0-9.]+)°  Lat (-?[0-9.]+)°"));
            const auto match = numbers.match(StatusLine().text());
            QVERIFY2(match.hasMatch(), qPrintable(StatusLine().text()));
            QVERIFY(std::abs(match.captured(1).toDouble() - centre->x) <= 0.005);
            QVERIFY(std::abs(match.captured(2).toDouble() - centre->y) <= 0.005);
            QVERIFY(std::abs(match.captured(3).toDouble() - lonLat[0].toDouble()) < 1e-6);
            QVERIFY(std::abs(match.captured(4).toDouble() - lonLat[1].toDouble()) < 1e-6);
            QVERIFY2(StatusLine().text().startsWith(
                         QStringLiteral("Cell %1, %2").arg(cell.x()).arg(cell.y())),
                     qPrintable(StatusLine().text()));
        }
        PointAt(600, 10);  // beside the map
        QVERIFY2(StatusLine().text().startsWith(
                     QStringLiteral("utm.tif   1000 x 800 pixels   WGS 84 / UTM zone 33N")),
                 qPrintable(StatusLine().text()));
    }

    // The converter's warnings stand after the file's facts: an RGB picture is no elevation model.
    void statusLineCarriesTheConvertersWarnings() {
        const QString gray = MakeRaster(QStringLiteral("gray"),
                                        AsciiGrid(8, 8, 30, kUtmLeft, kUtmTop, [](int x, int y) {
                                            return std::to_string(10 * x + y);
                                        }));
        const QString rgb = files.filePath(QStringLiteral("photo.tif"));
        Run(QStringLiteral("gdal_translate"),
            {QStringLiteral("-q"), QStringLiteral("-ot"), QStringLiteral("Byte"),
             QStringLiteral("-b"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("1"),
             QStringLiteral("-b"), QStringLiteral("1"), QStringLiteral("-colorinterp"),
             QStringLiteral("red,green,blue"), gray, rgb});
        Open(gray);
        PointAt(600, 10);
        QVERIFY2(!StatusLine().text().contains(QStringLiteral("Warning")),
                 qPrintable(StatusLine().text()));
        Open(rgb);
        PointAt(600, 10);
        QVERIFY2(
            StatusLine().text().contains(QStringLiteral("   Warning: it looks like a picture")),
            qPrintable(StatusLine().text()));
    }

    // gdalinfo finds the saved picture's coordinate system and the view's corner and cell size.
    void savedPictureKeepsItsPlace() {
        Open(MakeRaster(QStringLiteral("place"),
                        AsciiGrid(40, 30, 30, kUtmLeft, kUtmTop,
                                  [](int x, int y) { return std::to_string(x + y); })));
        const QString path = files.filePath(QStringLiteral("picture.png"));
        form->SaveDialog1.AnswerWith([path] { return path; });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const QJsonObject info =
            QJsonDocument::fromJson(
                Run(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), path}).toUtf8())
                .object();
        QVERIFY2(info[QStringLiteral("coordinateSystem")]
                     .toObject()[QStringLiteral("wkt")]
                     .toString()
                     .contains(QStringLiteral("UTM zone 33N")),
                 qPrintable(QJsonDocument(info).toJson()));
        const QJsonArray transform = info[QStringLiteral("geoTransform")].toArray();
        const auto cells = form->Origin().CellsTransform();
        QVERIFY(cells);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(transform[i].toDouble(), (*cells)[static_cast<std::size_t>(i)]);
        }
    }
};

VIEWER_TEST_MAIN(RasterGroundTest)
#include "RasterGroundTest.moc"
