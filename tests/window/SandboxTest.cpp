// The child that reads rasters for the window, proved from outside: files beside the raster's
// folder stay unread, no connection reaches a listener, the user's GDAL settings do not reach
// it, the last file chosen wins, a south-up raster is shown north up, places are answered in
// longitude and latitude from PROJ's database inside the sandbox (and as lost when the child
// ends first), and a slow view moves the progress bar.

#include <signal.h>
#include <sys/stat.h>

#include <QDir>

#include <QTcpServer>
#include <QtTest>

#include "FormFixture.h"
#include "ViewerTestMain.h"
#include "window/RasterSession.h"

namespace {

// A 4 x 3 ESRI ASCII grid, rows from the north.
constexpr char kAsciiGrid[] =
    "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n"
    "10 20 30 40\n50 60 70 80\n90 100 110 120\n";

// A virtual raster over `source`: a relative name is taken from the raster's own folder.
QString VrtOver(const QString& source) {
    const bool relative =
        !source.startsWith(QLatin1Char('/')) && !source.contains(QLatin1Char(':'));
    return QStringLiteral(
               "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><VRTRasterBand "
               "dataType=\"Int16\" band=\"1\"><SimpleSource><SourceFilename "
               "relativeToVRT=\"%1\">%2</SourceFilename><SourceBand>1</SourceBand>"
               "</SimpleSource></VRTRasterBand></VRTDataset>")
        .arg(relative ? 1 : 0)
        .arg(source.toHtmlEscaped());
}

// A virtual raster over `source`: one Int16 band, or bands of bytes, each with its element
// of `bands`.
QString VrtOfBands(const QString& head, const QStringList& bands, const QString& source) {
    QString vrt = QStringLiteral("<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">") + head;
    for (int i = 0; i < bands.size(); ++i) {
        vrt += QStringLiteral(
                   "<VRTRasterBand dataType=\"%1\" band=\"%2\">%3<SimpleSource>"
                   "<SourceFilename relativeToVRT=\"1\">%4</SourceFilename>"
                   "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>")
                   .arg(bands.size() == 1 ? QStringLiteral("Int16") : QStringLiteral("Byte"))
                   .arg(i + 1)
                   .arg(bands[i], source);
    }
    return vrt + QStringLiteral("</VRTDataset>");
}

}  // namespace

class SandboxTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QString Raster(const QString& name) {
        return WriteFile(QStringLiteral("open/") + name, kAsciiGrid);
    }

    // Opens `file` over the sample: true when the sample's cells stayed.
    bool OpenKeepsTheSample(const QString& file) {
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        const std::vector<std::int32_t> before = Cells();
        messages.clear();
        Open(file);
        return Cells() == before;
    }

    // A virtual raster whose pixels come from a named pipe that no one writes: its read hangs.
    QString HangingRaster() {
        const QString pipe = files.filePath(QStringLiteral("open/pixels.tif"));
        if (!QFile::exists(pipe) && ::mkfifo(QFile::encodeName(pipe), 0600) != 0) {
            qFatal("cannot make the pipe");
        }
        return WriteFile(QStringLiteral("open/hang.vrt"),
                         VrtOver(QStringLiteral("pixels.tif")).toStdString());
    }

  private slots:
    void init() {
        MakeForm();
        form->SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        QDir(files.path()).mkpath(QStringLiteral("open"));
        QDir(files.path()).mkpath(QStringLiteral("elsewhere"));
    }

    // Rasters that name a file outside their own folder: the file is not read, the grid stays.
    void filesOutsideTheFolderStayUnread() {
        WriteFile(QStringLiteral("elsewhere/secret.bin"), std::string(2000, '\x7f'));
        WriteFile(QStringLiteral("elsewhere/hills.asc"), kAsciiGrid);
        const struct {
            const char* name;
            QString text;
        } rows[] = {
            {"label.ers",
             QStringLiteral("DatasetHeader Begin\n Version = \"6.0\"\n DataFile = "
                            "\"../elsewhere/secret.bin\"\n DataSetType = ERStorage\n DataType = "
                            "Raster\n ByteOrder = LSBFirst\n RasterInfo Begin\n  CellType = "
                            "Unsigned8\n  NrOfLines = 20\n  NrOfCellsPerLine = 100\n  NrOfBands "
                            "= 1\n RasterInfo End\nDatasetHeader End\n")},
            {"relative.vrt", VrtOver(QStringLiteral("../elsewhere/hills.asc"))},
            {"absolute.vrt", VrtOver(files.filePath(QStringLiteral("elsewhere/hills.asc")))},
        };
        for (const auto& row : rows) {
            const QString file = WriteFile(QStringLiteral("open/") + QLatin1String(row.name),
                                           row.text.toStdString());
            QVERIFY2(OpenKeepsTheSample(file), row.name);
            QCOMPARE(messages.size(), 1);
        }
        // The same raster inside the folder is read.
        Raster(QStringLiteral("hills.asc"));
        const QString inside = WriteFile(QStringLiteral("open/inside.vrt"),
                                         VrtOver(QStringLiteral("hills.asc")).toStdString());
        QVERIFY(!OpenKeepsTheSample(inside));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    // Sources that name hosts: not one connection reaches the listener, with or without a
    // proxy exception in the environment.
    void noConnectionLeavesTheChild() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&listener, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                ++connections;
                socket->abort();
            }
        });
        const QString port = QString::number(listener.serverPort());
        qputenv("no_proxy", "127.0.0.1,localhost");
        const QString sources[] = {
            QStringLiteral("PG:host=127.0.0.1 port=%1 dbname=elevations table=dem").arg(port),
            QStringLiteral("/vsicurl/http://127.0.0.1:%1/dem.tif").arg(port),
            QStringLiteral("NETCDF:\"http://127.0.0.1:%1/dem.nc\":z").arg(port),
            QStringLiteral("WMS:http://127.0.0.1:%1/wms?SERVICE=WMS").arg(port),
        };
        for (const QString& source : sources) {
            const QString file =
                WriteFile(QStringLiteral("open/remote.vrt"), VrtOver(source).toStdString());
            QVERIFY2(OpenKeepsTheSample(file), qPrintable(source));
            QTest::qWait(100);  // a connection under way is counted
            QCOMPARE(connections, 0);
        }
        qunsetenv("no_proxy");
    }

    // A user's GDAL_VRT_ENABLE_PYTHON=YES does not let a raster's own code run.
    void pixelFunctionsInPythonStayOff() {
        const QString marker = files.filePath(QStringLiteral("open/ran"));
        Raster(QStringLiteral("hills.asc"));
        const QString vrt = WriteFile(
            QStringLiteral("open/python.vrt"),
            QStringLiteral(
                "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><VRTRasterBand "
                "dataType=\"Float32\" band=\"1\" subClass=\"VRTDerivedRasterBand\">"
                "<PixelFunctionType>mark</PixelFunctionType><PixelFunctionLanguage>Python"
                "</PixelFunctionLanguage><PixelFunctionCode><![CDATA[\n"
                "def mark(in_ar, out_ar, *args, **kwargs):\n"
                "    open('%1', 'w').close()\n"
                "    out_ar[:] = in_ar[0]\n"
                "]]></PixelFunctionCode><SimpleSource><SourceFilename relativeToVRT=\"1\">"
                "hills.asc</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                "</VRTRasterBand></VRTDataset>")
                .arg(marker)
                .toStdString());
        qputenv("GDAL_VRT_ENABLE_PYTHON", "YES");
        Open(vrt);
        qunsetenv("GDAL_VRT_ENABLE_PYTHON");
        QVERIFY(!QFile::exists(marker));
    }

    // A raster whose one block is larger than the child's memory bound (a strip of 3.2 GB that
    // would inflate from nothing): told as too large, the grid kept, the window alive.
    void memoryIsBounded() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP(
            "the address sanitizer reserves terabytes of address space: RLIMIT_AS cannot "
            "bound a child built with it");
#endif
        const QString bomb = files.filePath(QStringLiteral("open/bomb.tif"));
        QCOMPARE(QProcess::execute(
                     QStringLiteral("gdal_create"),
                     {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff"),
                      QStringLiteral("-outsize"), QStringLiteral("40000"), QStringLiteral("40000"),
                      QStringLiteral("-ot"), QStringLiteral("Int16"), QStringLiteral("-co"),
                      QStringLiteral("COMPRESS=DEFLATE"), QStringLiteral("-co"),
                      QStringLiteral("BLOCKYSIZE=40000"), QStringLiteral("-co"),
                      QStringLiteral("SPARSE_OK=TRUE"), bomb}),
                 0);
        QVERIFY(OpenKeepsTheSample(bomb));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("too large")), qPrintable(messages[0]));
    }

    // Escape ends a read that hangs: the grid shown stays, no message, no child left.
    void escapeEndsAHangingRead() {
        const QString hanging = HangingRaster();
        form->show();
        QTimer::singleShot(300, form.get(),
                           [this] { QTest::keyClick(form.get(), Qt::Key_Escape); });
        QVERIFY(OpenKeepsTheSample(hanging));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(!form->Origin().IsRaster());
    }

    // A second file chosen while the first is still being read wins: the first read ends.
    void lastFileChosenWins() {
        const QString second = Raster(QStringLiteral("hills.asc"));
        const QString hanging = HangingRaster();
        QTimer::singleShot(300, form.get(), [this, second] { Open(second); });
        Open(hanging);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(state->ElevationGrid(0, 0), 10);
        QCOMPARE(QString::fromStdString(form->Origin().source), second);
    }

    // A session tells what the child says of the raster, and answers places through it: when
    // nothing waits, and while a view waits, whose answer a place's does not stand for.
    void sessionTellsFactsAndPlaces() {
        Raster(QStringLiteral("hills.asc"));
        const QString utm = WriteFile(
            QStringLiteral("open/utm.vrt"),
            VrtOfBands(QStringLiteral("<SRS>EPSG:32633</SRS><GeoTransform>499940, 30, 0, 60, 0, "
                                      "-30</GeoTransform>"),
                       {QStringLiteral("<UnitType>ft</UnitType>")}, QStringLiteral("hills.asc"))
                .toStdString());
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), utm, progress);
        std::vector<exchange::Placed> placed;
        session.SetPlaceListener([&](const window::PlaceAnswer& answer) {
            QVERIFY(!answer.lost);
            placed.push_back(answer.placed);
        });
        // Zone 33's central meridian on the equator: 15 degrees east, 0 north.
        const exchange::GroundPoint centre{500000, 0};
        QVERIFY(!session.RequestPlace(centre));  // no child runs to ask
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        QCOMPARE(session.Facts().crsName, std::string("WGS 84 / UTM zone 33N"));
        QVERIFY(session.Facts().crsWkt.find("UTM zone 33N") != std::string::npos);
        QCOMPARE(session.Facts().groundUnit, std::optional(exchange::Unit{1, "metre"}));
        QCOMPARE(session.Facts().elevationUnit, std::optional(exchange::Unit{0.3048, "ft"}));
        QVERIFY(session.Facts().warnings.empty());
        QVERIFY(!session.RequestPlace({std::nan(""), 0}));

        QVERIFY(session.RequestPlace(centre));
        QTRY_COMPARE(placed.size(), std::size_t{1});
        auto grid = std::make_unique<data::ElevationGridCells>();
        // A first view fills the shared memory with other cells than the second's.
        QCOMPARE(session.ReadView({1, 1, 1, 1, 3, 2}, *grid).kind,
                 window::RasterSession::Outcome::Kind::Done);
        QVERIFY(session.RequestPlace(centre));
        QCOMPARE(session.ReadView({0, 0, 1, 1, 4, 3}, *grid).kind,
                 window::RasterSession::Outcome::Kind::Done);
        QCOMPARE(placed.size(), std::size_t{2});
        QCOMPARE((*grid)(0, 0), 10);
        QCOMPARE((*grid)(3, 2), 120);
        QVERIFY(grid->HasData(3, 2));
        QVERIFY(!grid->HasData(4, 0) && !grid->HasData(0, 3));
        for (const exchange::Placed& place : placed) {
            QCOMPARE(place.point, centre);
            QVERIFY(place.lonLat);
            QVERIFY(std::abs((*place.lonLat)[0] - 15) < 1e-9 &&
                    std::abs((*place.lonLat)[1]) < 1e-9);
        }
        session.Cancel();
        QVERIFY(!session.RequestPlace(centre));

        const QString picture =
            WriteFile(QStringLiteral("open/picture.vrt"),
                      VrtOfBands({},
                                 {QStringLiteral("<ColorInterp>Red</ColorInterp>"),
                                  QStringLiteral("<ColorInterp>Green</ColorInterp>"),
                                  QStringLiteral("<ColorInterp>Blue</ColorInterp>")},
                                 QStringLiteral("hills.asc"))
                          .toStdString());
        window::RasterSession pictureSession(QStringLiteral(CONVERTER_PROGRAM), picture, progress);
        QCOMPARE(pictureSession.Start().kind, window::RasterSession::Outcome::Kind::Done);
        QCOMPARE(pictureSession.Facts().warnings,
                 std::vector<std::string>{"it looks like a picture, not elevations: its bands are "
                                          "red, green and blue bytes"});
        QVERIFY(pictureSession.Facts().crsName.empty() && !pictureSession.Facts().groundUnit);
    }

    // A place's answer that comes while a view waits is heard, and the view waits on (here
    // for ever, until it is cancelled); the grid stays as it was. The raster's pixels are a
    // named pipe that no one writes, made once the raster is open: its source is opened only
    // when read.
    void placeAnswerLeavesAViewWaiting() {
        const QString raster = WriteFile(
            QStringLiteral("open/later.vrt"),
            "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><VRTRasterBand dataType=\"Int16\" "
            "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"1\">later.tif"
            "</SourceFilename><SourceBand>1</SourceBand><SourceProperties RasterXSize=\"4\" "
            "RasterYSize=\"3\" DataType=\"Int16\" BlockXSize=\"4\" BlockYSize=\"1\"/>"
            "</SimpleSource></VRTRasterBand></VRTDataset>");
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster, progress);
        std::vector<exchange::Placed> placed;
        session.SetPlaceListener([&](const window::PlaceAnswer& answer) {
            placed.push_back(answer.placed);
            QTimer::singleShot(0, [&session] { session.Cancel(); });
        });
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        QCOMPARE(
            ::mkfifo(QFile::encodeName(files.filePath(QStringLiteral("open/later.tif"))), 0600), 0);
        QVERIFY(session.RequestPlace({1, 2}));
        auto grid = std::make_unique<data::ElevationGridCells>();
        QCOMPARE(session.ReadView({0, 0, 1, 1, 4, 3}, *grid).kind,
                 window::RasterSession::Outcome::Kind::Cancelled);
        QCOMPARE(placed, (std::vector{exchange::Placed{{1, 2}, std::nullopt}}));
        QVERIFY(grid->AllHaveData());
    }

    // A place asked of a child that ends before it answers is answered as lost, once: when
    // the child is ended by Cancel, and when it dies of itself (here stopped, asked, killed).
    void placesOutWhenTheChildEndsAreLost() {
        const QString raster = Raster(QStringLiteral("hills.asc"));
        fakes::RecordingProgressBar progress;
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), raster, progress);
        std::vector<window::PlaceAnswer> answers;
        session.SetPlaceListener(
            [&](const window::PlaceAnswer& answer) { answers.push_back(answer); });
        const auto lost = [](double x) {
            return window::PlaceAnswer{{{x, 0}, std::nullopt}, true};
        };

        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        QVERIFY(session.RequestPlace({1, 0}) && session.RequestPlace({2, 0}));
        session.Cancel();
        QCOMPARE(answers, (std::vector{lost(1), lost(2)}));

        answers.clear();
        const QList<pid_t> before = testsupport::ChildProcesses();
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        QList<pid_t> started = testsupport::ChildProcesses();
        started.removeIf([&](pid_t pid) { return before.contains(pid); });
        QCOMPARE(started.size(), 1);
        QCOMPARE(::kill(started[0], SIGSTOP), 0);
        QVERIFY(session.RequestPlace({3, 0}));
        QCOMPARE(::kill(started[0], SIGKILL), 0);
        QTRY_COMPARE(answers, (std::vector{lost(3)}));
        QVERIFY(!session.RequestPlace({4, 0}));
        QTest::qWait(50);
        QCOMPARE(answers.size(), std::size_t{1});
    }

    // A view read for longer than a third of a second moves the bar over its whole range from
    // the child's thousandths. The child here is a script that takes half a second and fails.
    void aSlowViewMovesTheProgressBar() {
        const QString slow = WriteFile(QStringLiteral("slow-converter"),
                                       "#!/bin/sh\n"
                                       "printf 'raster 4 3\\ngeographic 0\\nready\\n'\n"
                                       "read request\n"
                                       "sleep 0.5\n"
                                       "printf 'progress 0\\nprogress 500\\nprogress 1000\\n'\n"
                                       "printf 'failed too slow to finish\\n'\n"
                                       "read request\n");
        QVERIFY(QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner));
        fakes::RecordingProgressBar progress;
        window::RasterSession session(slow, Raster(QStringLiteral("hills.asc")), progress);
        QCOMPARE(session.Start().kind, window::RasterSession::Outcome::Kind::Done);
        auto grid = std::make_unique<data::ElevationGridCells>();
        const window::RasterSession::Outcome outcome = session.ReadView({0, 0, 1, 1, 4, 3}, *grid);
        QCOMPARE(outcome.kind, window::RasterSession::Outcome::Kind::Failed);
        QCOMPARE(outcome.reason, QStringLiteral("too slow to finish"));
        QCOMPARE(progress.positions,
                 (std::vector{0, (data::GridColumns - 1) / 2, data::GridColumns - 1}));
    }

    // Rows stored from the south are shown from the north, and placed so.
    void southUpIsShownNorthUp() {
        const QString ascii = Raster(QStringLiteral("hills.asc"));
        const QString south = files.filePath(QStringLiteral("open/south.tif"));
        QCOMPARE(QProcess::execute(QStringLiteral("gdal_translate"),
                                   {QStringLiteral("-q"), QStringLiteral("-a_ullr"),
                                    QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("120"),
                                    QStringLiteral("90"), ascii, south}),
                 0);
        Open(south);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const int block = data::GridColumns / 4 < 8 ? data::GridColumns / 4 : 8;
        QCOMPARE(state->ElevationGrid(0, 0), 90);  // the last row stored is the north
        QCOMPARE(state->ElevationGrid(0, 2 * block), 10);
        const auto transform = form->Origin().CellsTransform();
        QVERIFY(transform);
        QCOMPARE((*transform)[3], 90.0);
        QVERIFY((*transform)[5] < 0);
    }
};

VIEWER_TEST_MAIN(SandboxTest)
#include "SandboxTest.moc"
