// Views and messages: a child that died between views is replaced by the next view, a move that
// fails is told in a box titled for the move, the status line keeps the window's width and
// escapes what a raster says of itself, and a message cuts a long name in its middle and keeps
// the line breaks of GDAL's reason.

#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <functional>

#include "FormFixture.h"
#include "MessageBoxWatcher.h"
#include "ViewerTestMain.h"
#include "window/ElidedLabel.h"
#include "window/MessageBox.h"

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// A georeferenced 1200 x 1000 raster of 16-bit values (ESRI .bil with its header), larger than
// the map, so that it can be zoomed into.
constexpr int kWidth = 1200;
constexpr int kHeight = 1000;

// A virtual raster that GDAL refuses at once with a reason of two lines: it quotes the band's
// type, which holds a line break.
QByteArray VirtualRasterOfType(const QByteArray& type) {
    return "<VRTDataset rasterXSize=\"10\" rasterYSize=\"10\"><VRTRasterBand dataType=\"" + type +
           "\" band=\"1\"></VRTRasterBand></VRTDataset>";
}

// A name as a message names it: its first 50 and last 70 characters around an ellipsis.
QString Cut(const QString& name) {
    return name.left(50) + kEllipsis + name.right(70);
}

}  // namespace

class ViewsAndMessagesTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    window::ElidedLabel& StatusLine() const { return *Control<window::ElidedLabel>("StatusLine"); }

    // A GeoTIFF of 4 x 3 cells whose pixels were cut off: GDAL opens it and fails to read it,
    // naming the file.
    QByteArray TruncatedGeoTiff() {
        const QString source = WriteFile(QStringLiteral("source.asc"),
                                         "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n"
                                         "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
        const QString tiff = files.filePath(QStringLiteral("whole.tif"));
        if (QProcess::execute(QStringLiteral("gdal_translate"),
                              {QStringLiteral("-q"), QStringLiteral("-ot"),
                               QStringLiteral("Float64"), source, tiff}) != 0) {
            qFatal("gdal_translate failed");
        }
        QFile file(tiff);
        if (!file.open(QIODevice::ReadOnly)) {
            qFatal("no GeoTIFF");
        }
        return file.readAll().chopped(56);  // more than half of the 96 bytes of pixels
    }

    QString MakeRaster() {
        QByteArray pixels(kWidth * kHeight * 2, '\0');
        for (int i = 0; i < kWidth * kHeight; ++i) {
            pixels[2 * i] = static_cast<char>(i % 97);
        }
        WriteFile(QStringLiteral("dem.hdr"),
                  "BYTEORDER I\nLAYOUT BIL\nNROWS 1000\nNCOLS 1200\nNBANDS 1\nNBITS 16\n"
                  "PIXELTYPE SIGNEDINT\nULXMAP 500015\nULYMAP 3999985\nXDIM 30\nYDIM 30\n");
        return WriteFile(QStringLiteral("dem.bil"), pixels.toStdString());
    }

    // A child that stands in for the converter: it tells a 4000 x 4000 raster with `facts`
    // (lines of the exchange), answers the Open's view and the next one with cells, the range
    // with none, and refuses every view after them.
    QString ScriptedChild(const QByteArray& facts) {
        const QString factsFile =
            WriteFile(QStringLiteral("facts"),
                      ("raster 4000 4000\ngeographic 0\n" + facts + "ready\n").toStdString());
        const QString cells = QStringLiteral("printf 'cells %1\\n'\n").arg(data::GridCellCount);
        const QString script =
            WriteFile(QStringLiteral("scripted-converter"),
                      (QStringLiteral("#!/bin/sh\ncat '%1'\nviews=0\n").arg(factsFile) +
                       // The raster's range, asked after the first picture, is answered as
                       // none: it takes none of the two views.
                       QStringLiteral("while read r; do\n"
                                      "  if [ \"$r\" = range ]; then printf 'range\\n'\n"
                                      "  elif [ $views -lt 2 ]; then views=$((views + 1)); ") +
                       cells +
                       QStringLiteral("  else printf 'failed the test child refuses it\\n'; fi\n"
                                      "done\n"))
                          .toStdString());
        if (!QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner)) {
            qFatal("the scripted child cannot be made executable");
        }
        return script;
    }

    // The shown window with a raster from the scripted child on the map.
    void OpenScripted(const QByteArray& facts = {}) {
        MakeShownRasterForm();
        form->SetConverterProgram(ScriptedChild(facts));
        Open(WriteFile(QStringLiteral("raster.dat"), "not numbers"));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(form->Origin().IsRaster());
    }

  private slots:
    // The child dies while no view is asked (killed, out of memory): the next view starts a new
    // one and succeeds, with no message.
    void deadChildIsReplacedByTheNextView() {
        MakeShownRasterForm();
        Open(MakeRaster());
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const QList<pid_t> children = testsupport::ChildProcesses();
        QCOMPARE(children.size(), 1);
        QCOMPARE(::kill(children.first(), SIGKILL), 0);
        // Gone, though the window may not have taken its end from the event loop yet.
        QTRY_VERIFY(testsupport::ChildProcesses().isEmpty());

        const origin::View before = form->Origin().view;
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The power of two below the whole view's 1:2.44.
        QCOMPARE(origin::PixelsPerCell(before), 1200 / 492.0);
        QCOMPARE(origin::PixelsPerCell(form->Origin().view), 2.0);
        const QList<pid_t> now = testsupport::ChildProcesses();
        QCOMPARE(now.size(), 1);
        QVERIFY(now.first() != children.first());
    }

    // A move whose view fails is told in a box titled as the move is named in the map's menu.
    void failedMoveIsTitledForTheMove() {
        struct Move {
            const char* name;
            std::function<void(ViewsAndMessagesTest&)> run;
            QString title;
        };
        const QPoint at(200, 200);
        const Move moves[] = {
            {"wheel up", [at](ViewsAndMessagesTest& t) { t.Wheel(at, 1); }, "Zoom in"},
            {"wheel down", [at](ViewsAndMessagesTest& t) { t.Wheel(at, -1); }, "Zoom out"},
            {"middle drag",
             [at](ViewsAndMessagesTest& t) { t.MiddleDrag(at, at + QPoint(40, 30)); }, "Pan"},
            {"Ctrl+Plus",
             [](ViewsAndMessagesTest& t) {
                 QTest::keyClick(t.form.get(), Qt::Key_Plus, Qt::ControlModifier);
             },
             "Zoom in"},
            {"Ctrl+Minus",
             [](ViewsAndMessagesTest& t) {
                 QTest::keyClick(t.form.get(), Qt::Key_Minus, Qt::ControlModifier);
             },
             "Zoom out"},
            {"Ctrl+0",
             [](ViewsAndMessagesTest& t) {
                 QTest::keyClick(t.form.get(), Qt::Key_0, Qt::ControlModifier);
             },
             "Whole raster"},
        };
        for (const Move& move : moves) {
            OpenScripted();
            Wheel(at, 1);  // the child's last view answered: the view is zoomed in
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            const origin::View zoomed = form->Origin().view;
            move.run(*this);
            QVERIFY2(titles == QStringList{move.title},
                     qPrintable(QStringLiteral("%1: %2").arg(move.name, titles.join(", "))));
            QCOMPARE(messages.first(),
                     QStringLiteral("Cannot show this part of \"%1\": the test child refuses it.\n"
                                    "The elevations shown are kept.")
                         .arg(files.filePath(QStringLiteral("raster.dat"))));
            QCOMPARE(form->Origin().view, zoomed);
        }
    }

    // What the raster says of itself (here its coordinate system's name) as the status line
    // shows it: escaped as file names are, and within the window's width.
    void statusLineKeepsTheWidthAndEscapes_data() {
        QTest::addColumn<QByteArray>("crs");
        QTest::addColumn<QString>("shown");
        const QByteArray longName = "WGS 84 / " + QByteArray(247, 'x');
        QTest::newRow("256 bytes") << longName << QString::fromLatin1(longName);
        QTest::newRow("right-to-left override") << QByteArray(
                                                       "UTM \xE2\x80\xAE"
                                                       "N33")
                                                << QStringLiteral("UTM \\xE2\\x80\\xAEN33");
        QTest::newRow("other bidi controls")
            << QByteArray(
                   "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81"
                   "\xA7\xE2\x81\xA8\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C")
            << QStringLiteral(
                   "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD\\xE2\\x81\\xA6"
                   "\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9\\xE2\\x80\\x8E\\xE2\\x80\\x8F"
                   "\\xD8\\x9C");
        QTest::newRow("control bytes")
            << QByteArray("a\x01\x1B[2J\x7F\tb") << QStringLiteral("a\\x01\\x1B[2J\\x7F\\x09b");
        QTest::newRow("C1 controls and line separators")
            << QByteArray("a\xC2\x85 \xC2\x9B \xE2\x80\xA8 \xE2\x80\xA9z")
            << QStringLiteral("a\\xC2\\x85 \\xC2\\x9B \\xE2\\x80\\xA8 \\xE2\\x80\\xA9z");
        QTest::newRow("other scripts as they are")
            << QByteArray(
                   "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 "
                   "\xE6\x97\xA5\xE6\x9C\xAC")
            << QStringLiteral("العربية 日本");
    }
    void statusLineKeepsTheWidthAndEscapes() {
        QFETCH(QByteArray, crs);
        QFETCH(QString, shown);
        MakeShownRasterForm();
        const int width = form->width();
        const int minimumWidth = form->minimumSizeHint().width();
        form->SetConverterProgram(ScriptedChild("crs " + crs + "\n"));
        Open(WriteFile(QStringLiteral("raster.dat"), "not numbers"));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

        const QString whole = QStringLiteral("raster.dat   4000 x 4000 pixels   ") + shown;
        QCOMPARE(StatusLine().toolTip(), whole);
        QCOMPARE(form->minimumSizeHint().width(), minimumWidth);
        QCOMPARE(form->width(), width);
        const QString text = StatusLine().text();
        QVERIFY2(text == whole || (text.contains(kEllipsis) && text.startsWith(u"raster.dat")),
                 qPrintable(text));
        QVERIFY(StatusLine().fontMetrics().horizontalAdvance(text) <=
                StatusLine().contentsRect().width());

        // Wide enough, the line shows the whole text again.
        form->resize(4 * width, form->height());
        QTRY_COMPARE(StatusLine().text(), whole);
    }

    // Messages naming files: a long name cut in its middle, in a box of a few lines; the line
    // breaks of GDAL's reason kept, those of the file's name escaped.
    void messagesCutLongNamesAndKeepTheReasonsLines_data() {
        QTest::addColumn<QByteArray>("folder");  // made inside the test's folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // none: the file is missing
        QTest::addColumn<QString>("reason");      // after the name, as shown

        // 2461 characters in all, in folders of at most 200.
        const QByteArray prefix = QFile::encodeName(files.path()) + '/';
        QByteArray deep;
        while (prefix.size() + deep.size() + 200 + 8 < 2461) {
            deep += QByteArray(200, 'd') + '/';
        }
        deep += QByteArray(2461 - 8 - 1 - prefix.size() - deep.size(), 'e');
        const QString kept = QStringLiteral(".\nThe elevations held before are kept.");
        QTest::newRow("a long path")
            << deep << "grid.txt" << QByteArray() << ": No such file or directory" + kept;
        QTest::newRow("GDAL's line break")
            << QByteArray("short") << "lines.vrt" << VirtualRasterOfType("By\nte")
            << " as an elevation raster: Invalid dataType = By\nte" + kept;
        QTest::newRow("GDAL's line break, CR LF")
            << QByteArray("short") << "crlf.vrt" << VirtualRasterOfType("By\r\nte")
            << " as an elevation raster: Invalid dataType = By\nte" + kept;
        QTest::newRow("a long path and GDAL's line break")
            << deep << "lines.vrt" << VirtualRasterOfType("By\nte")
            << " as an elevation raster: Invalid dataType = By\nte" + kept;
        QTest::newRow("a line break in the name and in the reason")
            << QByteArray("two\nlines") << "lines.vrt" << VirtualRasterOfType("By\nte")
            << " as an elevation raster: Invalid dataType = By\nte" + kept;
        const QByteArray manyBreaks = QByteArray("x\n").repeated(12);
        QString manyShown = QStringLiteral("x\n").repeated(window::MostReasonBreaks) +
                            QStringLiteral("x\\x0A").repeated(12 - window::MostReasonBreaks);
        manyShown.chop(4);  // the converter drops the last break
        QTest::newRow("many line breaks")
            << QByteArray("short") << "many.vrt" << VirtualRasterOfType(manyBreaks)
            << " as an elevation raster: Invalid dataType = " + manyShown + kept;
        // GDAL names the file in its reason: the name's line break stays escaped there too.
        QTest::newRow("the file named in GDAL's reason")
            << QByteArray("two\nlines") << "short.tif" << TruncatedGeoTiff()
            << " as an elevation raster: %1, band 1: IReadBlock failed at X offset 0, Y offset 0: "
               "TIFFReadEncodedStrip() failed" +
                   kept;
        QTest::newRow("a right-to-left override in the name")
            << QByteArray("short") << QStringLiteral("grid\u202Etxt.exe") << QByteArray()
            << ": No such file or directory" + kept;
    }
    void messagesCutLongNamesAndKeepTheReasonsLines() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        MakeForm(false);
        const QByteArray directory = QFile::encodeName(files.path()) + '/' + folder;
        QVERIFY(QDir().mkpath(QFile::decodeName(directory)));
        const QString path = QFile::decodeName(directory) + '/' + name;
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }

        testsupport::MessageBoxWatcher watcher;
        Open(path);
        QCOMPARE(watcher.Boxes().size(), 1);
        QString shownPath = path;
        shownPath.replace(QLatin1Char('\n'), QStringLiteral("\\x0A"))
            .replace(QChar(0x202E), QStringLiteral("\\xE2\\x80\\xAE"));
        if (shownPath.size() > 121) {
            shownPath = Cut(shownPath);
        }
        const auto& box = watcher.Boxes().front();
        // A few lines of text, 8 kept line breaks at most, and the button: under 16 lines of the
        // font (a 2461-character path made a box 842 pixels tall, about 60 lines).
        const int lines = QFontMetrics(QApplication::font()).lineSpacing();
        QVERIFY2(box.height <= 16 * lines, qPrintable(QString::number(box.height)));
        QCOMPARE(box.text, (QStringLiteral("Cannot open \"%1\"") + reason).arg(shownPath));
        QCOMPARE(box.format, Qt::PlainText);
    }
};

VIEWER_TEST_MAIN(ViewsAndMessagesTest)
#include "ViewsAndMessagesTest.moc"
