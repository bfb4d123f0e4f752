// The status line's elevation is the raster pixel's own at every zoom, read back through Copy
// place in the window and checked against gdallocationinfo: on a COG read through its
// overviews and on a raster averaged into the view. The spot readout keeps the cell's.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <cstring>

#include "FormFixture.h"
#include "RunProgram.h"
#include "ViewerTestMain.h"

namespace {

using testsupport::Run;

// Rough ground: neighbouring pixels differ by hundreds of metres, so that an average or an
// overview's value is never the pixel's.
double Rough(int x, int y) {
    return 1000 + (x * 7919 + y * 104729) % 3001 + (x % 5) * 0.25;
}

struct RasterCase {
    const char* name;
    int width, height;
    bool cog;     // written as a COG with overviews, else as a plain averaged band
    bool single;  // 32-bit floats, else 16-bit whole numbers
};

}  // namespace

class ExactPlaceTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    // An ESRI .bil of the rough ground in UTM zone 33N, 30 m pixels, turned into a COG when
    // asked.
    QString MakeRaster(const RasterCase& c) {
        const int bytes = c.single ? 4 : 2;
        std::string pixels(static_cast<std::size_t>(c.width) * c.height * bytes, '\0');
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                char* at = &pixels[(static_cast<std::size_t>(y) * c.width + x) * bytes];
                if (c.single) {
                    const auto value = static_cast<float>(Rough(x, y));
                    std::memcpy(at, &value, 4);
                } else {
                    const auto value = static_cast<std::int16_t>(Rough(x, y));
                    std::memcpy(at, &value, 2);
                }
            }
        }
        const QString name = QString::fromLatin1(c.name);
        WriteFile(name + QStringLiteral(".hdr"),
                  QStringLiteral("BYTEORDER I\nLAYOUT BIL\nNROWS %1\nNCOLS %2\nNBANDS 1\nNBITS "
                                 "%3\nPIXELTYPE %4\nULXMAP 500015\nULYMAP 3999985\nXDIM 30\n"
                                 "YDIM 30\n")
                      .arg(c.height)
                      .arg(c.width)
                      .arg(bytes * 8)
                      .arg(c.single ? QStringLiteral("FLOAT") : QStringLiteral("SIGNEDINT"))
                      .toStdString());
        const QString bil = WriteFile(name + QStringLiteral(".bil"), pixels);
        const QString tiff = files.filePath(name + QStringLiteral(".tif"));
        QStringList arguments{QStringLiteral("-q"), QStringLiteral("-a_srs"),
                              QStringLiteral("EPSG:32633")};
        if (c.cog) {
            arguments << QStringLiteral("-of") << QStringLiteral("COG");
        }
        Run(QStringLiteral("gdal_translate"), arguments << bil << tiff);
        return tiff;
    }

    void PointAt(QPoint cell) {
        const QPointF at(cell.x() + 0.25, cell.y() + 0.25);
        QMouseEvent move(QEvent::MouseMove, at, Surface().mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&Surface(), &move);
    }

    // The status line of `cell` as Ctrl+Shift+C over the map puts it on the clipboard; empty
    // when nothing comes.
    QString CopyPlace(QPoint cell) {
        QGuiApplication::clipboard()->clear();
        PointAt(cell);
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QClipboard& clipboard = *QGuiApplication::clipboard();
        for (int waited = 0; clipboard.text().isEmpty() && waited < 10000; waited += 10) {
            QTest::qWait(10);
        }
        return clipboard.text();
    }

    // The status line of `cell` as "Copy place" in the map's menu, opened there, puts it on
    // the clipboard; empty when nothing comes.
    QString CopyPlaceFromMenu(QPoint cell) {
        QGuiApplication::clipboard()->clear();
        bool chosen = false;
        QTimer::singleShot(0, [&chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Copy place")) {
                    action->trigger();
                    chosen = true;
                }
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell, Surface().mapToGlobal(cell));
        QApplication::sendEvent(&Surface(), &event);
        if (!chosen) {
            return {};
        }
        QClipboard& clipboard = *QGuiApplication::clipboard();
        for (int waited = 0; clipboard.text().isEmpty() && waited < 10000; waited += 10) {
            QTest::qWait(10);
        }
        return clipboard.text();
    }

  private slots:
    void init() { MakeShownRasterForm(); }

    // The map's menu copies the place of the cell it was opened on, whichever cell the pointer
    // last moved over, as Ctrl+Shift+C there does.
    void copyPlaceFromTheMapsMenu() {
        const QString raster = MakeRaster({"menu", 1500, 1300, false, true});
        Open(raster);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The keys first: a menu closed leaves the window inactive, and its shortcuts with it.
        const QList<QPoint> cells{QPoint(123, 45), QPoint(7, 301), QPoint(0, 0)};
        QStringList byKeys;
        for (const QPoint cell : cells) {
            byKeys << CopyPlace(cell);
            const QString cellNamed =
                QStringLiteral("Cell %1, %2   Pixel ").arg(cell.x()).arg(cell.y());
            QVERIFY2(byKeys.last().startsWith(cellNamed), qPrintable(byKeys.last()));
        }
        for (int i = 0; i < cells.size(); ++i) {
            PointAt(QPoint(400, 500));
            QCOMPARE(CopyPlaceFromMenu(cells[i]), byKeys[i]);
        }
    }

    // At the whole view, and a step closer, each pixel named has the elevation GDAL reads
    // there, while the spot readout shows the cell (an overview's value, or an average).
    void statusLineElevationIsThePixelsOwn() {
        const RasterCase cases[] = {
            {"cog", 2400, 1800, true, false},
            {"averaged", 1500, 1300, false, true},
        };
        const QRegularExpression line(
            QStringLiteral("^Cell (\\d+), (\\d+)   Pixel (\\d+), (\\d+)   .*   (-?[0-9.]+|no data) "
                           "  1 cell = \\d+ m(   Slope \\d+° [NESW]{1,2})?$"));
        for (const RasterCase& c : cases) {
            const QString raster = MakeRaster(c);
            Open(raster);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QVERIFY(origin::PixelsPerCell(form->Origin().view) > 2);
            for (const bool closer : {false, true}) {
                if (closer) {
                    Wheel(QPoint(200, 200), 1);
                }
                const origin::View& view = form->Origin().view;
                QByteArray asked;
                QList<double> shown;
                int cellsDiffer = 0;
                for (const QPoint cell :
                     {QPoint(0, 0), QPoint(view.columns - 1, view.rows - 1), QPoint(123, 45),
                      QPoint(301, 211), QPoint(7, view.rows - 3), QPoint(view.columns / 2, 9)}) {
                    const QString copied = CopyPlace(cell);
                    const auto match = line.match(copied);
                    QVERIFY2(match.hasMatch(), qPrintable(copied));
                    QCOMPARE(match.captured(1).toInt(), cell.x());
                    const auto pixel = origin::PixelOfCell(view, cell.x(), cell.y());
                    QCOMPARE(match.captured(3).toLongLong(), pixel.x);
                    QCOMPARE(match.captured(4).toLongLong(), pixel.y);
                    if (pixel.x >= c.width || pixel.y >= c.height) {  // the view reaches beyond
                        QCOMPARE(match.captured(5), QStringLiteral("no data"));
                        continue;
                    }
                    asked += QByteArray::number(pixel.x) + ' ' + QByteArray::number(pixel.y) + '\n';
                    shown << match.captured(5).toDouble();
                    const double spot = Text("EditElevation").toDouble();
                    QCOMPARE(spot, static_cast<double>(state->ElevationGrid(cell.x(), cell.y())));
                    cellsDiffer += spot != std::round(shown.last());
                }
                const QStringList gdal = Run(QStringLiteral("gdallocationinfo"),
                                             {QStringLiteral("-valonly"), raster}, asked)
                                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                QCOMPARE(gdal.size(), shown.size());
                for (int i = 0; i < gdal.size(); ++i) {
                    const QString where =
                        QStringLiteral("%1, %2 pixel %3").arg(c.name).arg(closer).arg(i);
                    QVERIFY2(static_cast<float>(gdal[i].toDouble()) == static_cast<float>(shown[i]),
                             qPrintable(where + QStringLiteral(": ") + gdal[i]));
                }
                QVERIFY2(cellsDiffer > 0, c.name);  // the cells are not the pixels
            }
        }
    }
};

VIEWER_TEST_MAIN(ExactPlaceTest)
#include "ExactPlaceTest.moc"
