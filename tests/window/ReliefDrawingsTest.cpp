// The map's drawings as one table, drawn again after a move, and a raster's relief against
// gdaldem on the same cells in metres: the suns, light from all sides, at 1:1 and enlarged.

#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QSet>
#include <QtTest>
#include <cmath>
#include <map>
#include <numbers>

#include "FormFixture.h"
#include "ReliefRasters.h"
#include "ViewerTestMain.h"

namespace {

using Drawing = window::TForm1::Drawing;

// Hills and ridges in whole metres (or feet), a few steep steps among them.
std::optional<double> Hills(int x, int y) {
    return std::round(600 + 250 * std::sin(x * 0.05) * std::cos(y * 0.043) + 0.9 * x - 0.4 * y +
                      25 * std::sin((x + 2 * y) * 0.31) + ((x * 7 + y * 13) % 29 == 0 ? 40 : 0));
}

struct RasterCase {
    const char* name;
    testsupport::RasterShape shape;
    bool voids;
};

// 1 arc-second tiles, 420 x 500 pixels, whose middle lies at `latitude`.
testsupport::RasterShape ArcSecondTile(double latitude) {
    constexpr double kSecond = 1.0 / 3600;
    return {420, 500, 10, latitude + 250 * kSecond, kSecond, kSecond, QStringLiteral("EPSG:4326"),
            {}};
}

const RasterCase kRasters[] = {
    {"30 m UTM", {430, 520, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}}, false},
    {"geographic at 36 N", ArcSecondTile(36), false},
    {"geographic at 60 N", ArcSecondTile(60), false},
    {"US feet",
     {400, 470, 6000000, 2000000, 30, 30, QStringLiteral("EPSG:2227"),
      QStringLiteral("US survey foot")},
     false},
    {"voids", {430, 520, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}}, true},
};

bool InVoid(int x, int y) {
    return (x > 100 && x < 140 && y > 200 && y < 215) || x == 0 || (x + y) % 97 == 0;
}

}  // namespace

class ReliefDrawingsTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QDir Folder() const { return QDir(files.path()); }
    QString Make(const RasterCase& raster) {
        return testsupport::MakeTiff(Folder(), QStringLiteral("raster"), raster.shape,
                                     [&raster](int x, int y) -> std::optional<double> {
                                         if (raster.voids && InVoid(x, y)) {
                                             return std::nullopt;
                                         }
                                         return Hills(x, y);
                                     });
    }
    void Press(QKeyCombination key) {
        QTest::keyClick(form.get(), key.key(), key.keyboardModifiers());
    }
    // The cells of the view on the map in metres and their size on the ground, as gdaldem's
    // reference takes them: the elevations times their unit, degrees of longitude as 111320 m
    // times the cosine of the view's middle latitude.
    struct ViewGround {
        int columns;
        int rows;
        double cellWidth;
        double cellHeight;
    };
    ViewGround GroundOfView() const {
        const origin::GridOrigin& origin = form->Origin();
        const auto t = origin.CellsTransform();
        const double unit = origin.raster->groundUnit->metres;
        double width = std::hypot((*t)[1], (*t)[4]) * unit;
        const double height = std::hypot((*t)[2], (*t)[5]) * unit;
        if (origin.raster->geographic) {
            const double middle = (*t)[3] + origin.view.rows / 2.0 * (*t)[5];
            width *= std::cos(middle * std::numbers::pi / 180);
        }
        return {origin.view.columns, origin.view.rows, width, height};
    }
    // gdaldem on the view's cells; then the share of cells with data whose gray differs from
    // gdaldem's by more than one level, every cell without data drawn as nothing.
    double ShareAwayFromGdaldem(const QString& mode, const QStringList& arguments) {
        const ViewGround ground = GroundOfView();
        const origin::GridOrigin& origin = form->Origin();
        const double unit =
            origin.raster->elevationUnit ? origin.raster->elevationUnit->metres : 1.0;
        const auto& grid = state->ElevationGrid;
        const auto reference = testsupport::GdaldemOn(
            Folder(), ground.columns, ground.rows, ground.cellWidth, ground.cellHeight,
            [&](int x, int y) -> std::optional<double> {
                return grid.HasData(x, y) ? std::optional(grid(x, y) * unit) : std::nullopt;
            },
            mode, arguments);
        int withData = 0;
        int away = 0;
        for (int y = 0; y < ground.rows; ++y) {
            for (int x = 0; x < ground.columns; ++x) {
                const auto want = reference[static_cast<std::size_t>(y * ground.columns + x)];
                const QRgb shown = Map().pixel(x, y);
                if (!want) {
                    if (qAlpha(shown) != 0) {
                        qWarning("cell %d, %d has no data and is drawn", x, y);
                        return 1;
                    }
                    continue;
                }
                ++withData;
                if (qAlpha(shown) == 0 || std::abs(qRed(shown) - *want) > 1) {
                    ++away;
                }
            }
        }
        return withData == 0 ? 1 : static_cast<double>(away) / withData;
    }

  private slots:
    void init() { MakeShownRasterForm(); }
    void cleanup() { form.reset(); }

    // Each drawing has one row, its own key and its own menu text; a drawing left out of the
    // table would neither be offered nor drawn again after a move.
    void everyDrawingHasOneRow() {
        const auto kinds = window::TForm1::DrawingKinds();
        QSet<int> keys;
        QSet<QString> texts;
        for (int d = 0; d < static_cast<int>(Drawing::Count); ++d) {
            const auto rows = std::count_if(kinds.begin(), kinds.end(), [d](const auto& kind) {
                return static_cast<int>(kind.drawing) == d;
            });
            QVERIFY2(rows == 1,
                     qPrintable(QStringLiteral("drawing %1 has %2 rows").arg(d).arg(rows)));
        }
        for (const auto& kind : kinds) {
            keys << kind.key.toCombined();
            texts << QLatin1String(kind.menuText);
            QVERIFY(kind.draw != nullptr);
        }
        QCOMPARE(keys.size(), static_cast<qsizetype>(kinds.size()));
        QCOMPARE(texts.size(), static_cast<qsizetype>(kinds.size()));
    }

    // Each drawing's key draws it; a move of the view draws it again, as its key would over
    // the new cells.
    void aMoveDrawsEachDrawingAgain() {
        Open(Make({"large",
                   {900, 1000, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}},
                   true}));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        for (const auto& kind : window::TForm1::DrawingKinds()) {
            Press(kind.key);
            QCOMPARE(form->LastDrawing(), kind.drawing);
            Wheel(QPoint(200, 250), 1);
            const QImage moved = Map().copy();
            Press(kind.key);
            QVERIFY2(Map() == moved, kind.name);
            Wheel(QPoint(200, 250), -1);
        }
    }

    void sunsAndAllSidesAreGdaldems_data() {
        QTest::addColumn<int>("raster");
        for (int i = 0; i < static_cast<int>(std::size(kRasters)); ++i) {
            QTest::newRow(kRasters[i].name) << i;
        }
    }
    // The whole raster on the map, a geographic tile's pixels averaged across into cells square
    // on the ground: the outer ring as gdaldem -compute_edges gives it.
    void sunsAndAllSidesAreGdaldems() {
        QFETCH(int, raster);
        Open(Make(kRasters[raster]));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(form->Origin().view, origin::WholeView(*form->Origin().raster));
        QVERIFY(origin::PixelsPerCell(form->Origin().view) <= 2.5);
        constexpr double kMostAway = 0.001;
        Click("ButtonSunUL");
        QCOMPARE_LE(ShareAwayFromGdaldem(QStringLiteral("hillshade"),
                                         {QStringLiteral("-az"), QStringLiteral("315"),
                                          QStringLiteral("-alt"), QStringLiteral("45")}),
                    kMostAway);
        Click("ButtonSunUR");
        QCOMPARE_LE(ShareAwayFromGdaldem(QStringLiteral("hillshade"),
                                         {QStringLiteral("-az"), QStringLiteral("45"),
                                          QStringLiteral("-alt"), QStringLiteral("45")}),
                    kMostAway);
        Press(window::TForm1::DrawingKinds()[5].key);
        QCOMPARE(form->LastDrawing(), Drawing::LightFromAllSides);
        QCOMPARE_LE(ShareAwayFromGdaldem(QStringLiteral("hillshade"),
                                         {QStringLiteral("-multidirectional")}),
                    kMostAway);
    }

    // The Light... window: each value redraws the relief in the light chosen; colour over
    // relief is then the colour map times that shade over 255.
    void theChosenLightRedrawsAsItChanges() {
        Open(Make(kRasters[0]));
        Press(window::TForm1::DrawingKinds()[0].key);
        const QImage colour = Map().copy();
        Press(window::TForm1::kLightDialogKey);
        auto* dialog = form->findChild<QDialog*>(QStringLiteral("LightDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        Control<QDoubleSpinBox>("LightAzimuth")->setValue(200);
        QCOMPARE(form->LastDrawing(), Drawing::ChosenLight);
        Control<QDoubleSpinBox>("LightAltitude")->setValue(30);
        Control<QDoubleSpinBox>("LightExaggeration")->setValue(2.5);
        const QStringList light = {QStringLiteral("-az"),  QStringLiteral("200"),
                                   QStringLiteral("-alt"), QStringLiteral("30"),
                                   QStringLiteral("-z"),   QStringLiteral("2.5")};
        QCOMPARE_LE(ShareAwayFromGdaldem(QStringLiteral("hillshade"), light), 0.001);
        const QImage shade = Map().copy();

        Press(window::TForm1::DrawingKinds()[6].key);
        QCOMPARE(form->LastDrawing(), Drawing::ColorOverRelief);
        int away = 0;
        for (int y = 0; y < form->Origin().view.rows; ++y) {
            for (int x = 0; x < form->Origin().view.columns; ++x) {
                const QRgb c = colour.pixel(x, y);
                const int s = qRed(shade.pixel(x, y));
                const QRgb m = Map().pixel(x, y);
                if (std::abs(qRed(m) - qRed(c) * s / 255) > 1 ||
                    std::abs(qGreen(m) - qGreen(c) * s / 255) > 1 ||
                    std::abs(qBlue(m) - qBlue(c) * s / 255) > 1) {
                    ++away;
                }
            }
        }
        QCOMPARE(away, 0);
        // A change of the light keeps the colour over the relief.
        Control<QDoubleSpinBox>("LightAzimuth")->setValue(90);
        QCOMPARE(form->LastDrawing(), Drawing::ColorOverRelief);
    }

    // Over every cell with data, whatever is drawn, the status line tells the slope in whole
    // degrees and the way it faces, as gdaldem's slope and aspect give them.
    void statusLineTellsTheSlope() {
        Open(Make(kRasters[0]));
        const ViewGround ground = GroundOfView();
        const auto& grid = state->ElevationGrid;
        const auto metres = [&](int x, int y) -> std::optional<double> {
            return grid.HasData(x, y) ? std::optional<double>(grid(x, y)) : std::nullopt;
        };
        const auto slopes =
            testsupport::GdaldemOn(Folder(), ground.columns, ground.rows, ground.cellWidth,
                                   ground.cellHeight, metres, QStringLiteral("slope"), {});
        const auto aspects =
            testsupport::GdaldemOn(Folder(), ground.columns, ground.rows, ground.cellWidth,
                                   ground.cellHeight, metres, QStringLiteral("aspect"), {});
        static const char* const kWords[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
        auto& surface = Surface();
        for (const QPoint cell : {QPoint(0, 0), QPoint(17, 300), QPoint(200, 100), QPoint(333, 444),
                                  QPoint(429, 519), QPoint(250, 0)}) {
            const QPointF at(cell.x() + 0.25, cell.y() + 0.25);
            QMouseEvent move(QEvent::MouseMove, at, surface.mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&surface, &move);
            const QString line = Control<QLabel>("StatusLine")->text();
            const auto index = static_cast<std::size_t>(cell.y() * ground.columns + cell.x());
            const double aspect = *aspects[index];
            const QString want = QStringLiteral("Slope %1\u00b0 %2")
                                     .arg(std::lround(*slopes[index]))
                                     .arg(QLatin1String(kWords[std::lround(aspect / 45) % 8]));
            QVERIFY2(line.endsWith(want), qPrintable(line + QStringLiteral(" wants ") + want));
        }
    }

    // A grid file's relief drawings take its cells as 30 m in metres, its outer ring beyond
    // the ground; its Sun buttons keep their own formula (the bands' tests hold them).
    void aGridFilesReliefIsGdaldemsOnThirtyMetreCells() {
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        Press(window::TForm1::DrawingKinds()[5].key);
        QCOMPARE(form->LastDrawing(), Drawing::LightFromAllSides);
        const auto& grid = state->ElevationGrid;
        const auto reference = testsupport::GdaldemOn(
            Folder(), data::GridColumns, data::GridRows, 30, 30,
            [&](int x, int y) { return std::optional<double>(grid(x, y)); },
            QStringLiteral("hillshade"), {QStringLiteral("-multidirectional")});
        int away = 0;
        for (int y = 0; y < data::GridRows; ++y) {
            for (int x = 0; x < data::GridColumns; ++x) {
                const double want = *reference[static_cast<std::size_t>(y * data::GridColumns + x)];
                away += std::abs(qRed(Map().pixel(x, y)) - want) > 1 ? 1 : 0;
            }
        }
        QCOMPARE_LE(away, data::GridCellCount / 1000);
    }

    // Gray on a raster rises with the elevation, from black at the range's minimum to white at
    // its maximum.
    void grayOnARasterRisesSteadily() {
        Open(Make(kRasters[4]));
        Click("ButtonRenderGray");
        const auto& grid = state->ElevationGrid;
        std::map<std::int32_t, std::pair<int, int>> grays;  // elevation: lowest and highest gray
        for (int y = 0; y < data::GridRows; ++y) {
            for (int x = 0; x < data::GridColumns; ++x) {
                if (!grid.HasData(x, y)) {
                    QCOMPARE(qAlpha(Map().pixel(x, y)), 0);
                    continue;
                }
                const QRgb shown = Map().pixel(x, y);
                QVERIFY(qRed(shown) == qGreen(shown) && qGreen(shown) == qBlue(shown));
                auto [it, added] = grays.try_emplace(grid(x, y), qRed(shown), qRed(shown));
                it->second.first = std::min(it->second.first, qRed(shown));
                it->second.second = std::max(it->second.second, qRed(shown));
            }
        }
        QCOMPARE(grays.begin()->first, state->RangeMin);
        QCOMPARE(grays.begin()->second.first, 0);
        QCOMPARE(grays.rbegin()->first, state->RangeMax);
        QCOMPARE(grays.rbegin()->second.second, 255);
        int previous = 0;
        for (const auto& [elevation, range] : grays) {
            QVERIFY2(range.first == range.second && range.first >= previous,
                     qPrintable(QString::number(elevation)));
            previous = range.first;
        }
    }

    // Slope: light on flat ground, darker as gdaldem's slope grows, the darkest from 60 degrees
    // on. Cells 8 m apart make the hills steep enough to reach it.
    void slopeDarkensAsTheGroundSteepens() {
        Open(Make(
            {"steep", {430, 520, 500000, 4650000, 8, 8, QStringLiteral("EPSG:32633"), {}}, false}));
        Press(window::TForm1::DrawingKinds()[7].key);
        QCOMPARE(form->LastDrawing(), Drawing::Slope);
        const ViewGround ground = GroundOfView();
        const auto& grid = state->ElevationGrid;
        const auto slopes = testsupport::GdaldemOn(
            Folder(), ground.columns, ground.rows, ground.cellWidth, ground.cellHeight,
            [&](int x, int y) { return std::optional<double>(grid(x, y)); },
            QStringLiteral("slope"), {});
        // The brightest and darkest cell of each whole degree of slope.
        std::map<int, std::pair<int, int>> bright;
        for (int y = 0; y < ground.rows; ++y) {
            for (int x = 0; x < ground.columns; ++x) {
                const QRgb shown = Map().pixel(x, y);
                const int lightness = qRed(shown) + qGreen(shown) + qBlue(shown);
                const int degree = static_cast<int>(
                    std::min(*slopes[static_cast<std::size_t>(y * ground.columns + x)], 61.0));
                auto [it, added] = bright.try_emplace(degree, lightness, lightness);
                it->second.first = std::max(it->second.first, lightness);
                it->second.second = std::min(it->second.second, lightness);
            }
        }
        QVERIFY(bright.size() > 40);
        QVERIFY(bright.rbegin()->first == 61);
        QCOMPARE(bright.rbegin()->second.first, bright.rbegin()->second.second);
        for (const auto& [degree, range] : bright) {
            const auto flatter = bright.find(degree - 2);
            if (degree <= 60 && flatter != bright.end()) {
                QVERIFY2(range.first < flatter->second.second, qPrintable(QString::number(degree)));
            }
        }
    }

    // A view inside a larger raster, at full resolution and zoomed out: the map's outermost
    // ring shaded from the raster's cells beyond the view, as gdaldem shades the whole raster.
    void theOuterRingIsShadedFromTheRasterBeyondTheView() {
        const RasterCase large{
            "large", {900, 1000, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}}, false};
        Open(Make(large));
        Wheel(QPoint(246, 281), 1);
        const origin::View view = form->Origin().view;
        QCOMPARE(view.across, 1.0);
        QVERIFY(view.left >= 1 && view.top >= 1);
        Click("ButtonSunUL");
        const auto reference = testsupport::GdaldemOn(
            Folder(), large.shape.width, large.shape.height, 30, 30, Hills,
            QStringLiteral("hillshade"), {QStringLiteral("-az"), QStringLiteral("315")});
        int away = 0;
        for (int y = 0; y < view.rows; ++y) {
            for (int x = 0; x < view.columns; ++x) {
                const origin::Pixel pixel = origin::PixelOfCell(view, x, y);
                const auto want =
                    reference[static_cast<std::size_t>(pixel.y * large.shape.width + pixel.x)];
                const bool ring = x == 0 || y == 0 || x == view.columns - 1 || y == view.rows - 1;
                if (std::abs(qRed(Map().pixel(x, y)) - *want) > 1) {
                    QVERIFY2(!ring, qPrintable(QStringLiteral("ring cell %1, %2: %3 against %4")
                                                   .arg(x)
                                                   .arg(y)
                                                   .arg(qRed(Map().pixel(x, y)))
                                                   .arg(*want)));
                    ++away;
                }
            }
        }
        QCOMPARE_LE(away, view.columns * view.rows / 1000);
    }

    // Enlarged 8 times, the picture is the 1:1 picture of the same pixels, each a block of 8 x 8
    // cells: no line at the blocks' edges.
    void enlargedReliefIsTheFullResolutionReliefInBlocks() {
        Open(Make(
            {"small", {40, 50, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}}, false}));
        QCOMPARE(form->Origin().view.across, 1.0 / 8);
        Click("ButtonSunUL");
        const QImage enlarged = Map().copy();
        // The same pixels at full resolution: the raster's 40 x 50 pixels as the top-left
        // corner of a raster larger than the map, so that the view is 1:1.
        Open(Make({"small-at-one",
                   {500, 600, 500000, 4650000, 30, 30, QStringLiteral("EPSG:32633"), {}},
                   false}));
        Wheel(QPoint(0, 0), 1);
        QCOMPARE(form->Origin().view.across, 1.0);
        QCOMPARE(form->Origin().view.left, 0.0);
        QCOMPARE(form->Origin().view.top, 0.0);
        Click("ButtonSunUL");
        const QImage whole = Map().copy();
        // The enlarged raster ends at its 40th and 50th pixels: its last column and row are shaded
        // as an edge, the larger raster's as the inside. Compare the pixels inside.
        for (int x = 0; x < 8 * 39; ++x) {
            for (int y = 0; y < 8 * 49; ++y) {
                if (enlarged.pixel(x, y) != whole.pixel(x / 8, y / 8)) {
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(x).arg(y)));
                }
            }
        }
    }
};

VIEWER_TEST_MAIN(ReliefDrawingsTest)
#include "ReliefDrawingsTest.moc"
