// Save picture's targets, as a table: the format follows the name, the world file never shares
// the picture's name and lies beside the file actually written, links followed, what is not a
// regular file refused, the file on the map and its dataset never written; files that stand
// there replaced or removed only after a question that names them.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QtTest>

#include "FormFixture.h"
#include "ViewerTestMain.h"
#include "window/PictureSaving.h"

namespace {

// An ESRI ASCII grid of 4 x 3 cells of 30 m: a georeferenced raster.
constexpr char kAsciiGrid[] =
    "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n"
    "10 20 30 40\n50 60 70 80\n90 100 110 120\n";

// The world file of that grid's picture: 8 x 8 cells a pixel, the first cell's centre.
constexpr char kWorldFile[] = "3.75\n0\n0\n-3.75\n1.875\n88.125\n";

// What stands in the folder: each name with its kind and content, links as their targets.
QMap<QString, QString> Listing(const QDir& folder) {
    QMap<QString, QString> listing;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::System |
                                                       QDir::Hidden | QDir::NoDotAndDotDot)) {
        QString what;
        if (entry.isSymLink()) {
            what = QStringLiteral("link to ") + entry.symLinkTarget();
        } else if (entry.isDir()) {
            what = QStringLiteral("folder");
        } else if (!entry.isFile()) {
            what = QStringLiteral("special");
        } else {
            QFile file(entry.filePath());
            what = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                                  : QStringLiteral("unreadable");
        }
        listing.insert(entry.fileName(), what);
    }
    return listing;
}

// A row: what stands in the folder first, the name chosen, and either the reason of the
// refusal or the files written (the picture in its format, the world file).
struct SaveRow {
    const char* chosen;
    std::function<void(const QDir&)> before;
    QString refusedAs;  // the name the message gives, when refused
    QString reason;
    const char* picture = nullptr;  // written, relative to the folder
    const char* format = nullptr;   // as QImageReader tells it
    const char* world = nullptr;
};

void Fifo(const QDir& folder, const char* name) {
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QString::fromLatin1(name))), 0600), 0);
}

// A device of the test's own, never the system's: were the rules broken, /dev/null itself would
// be replaced. A character device like /dev/null where the test may make one (as root), else a
// named pipe, which the rules refuse alike.
void Device(const QDir& folder, const char* name) {
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(name)));
    if (::mknod(path, S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        QCOMPARE(::mkfifo(path, 0666), 0);
    }
}

void Link(const QDir& folder, const char* name, const QString& target) {
    QVERIFY(QFile::link(target, folder.filePath(QString::fromLatin1(name))));
}

void Write(const QDir& folder, const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

constexpr qint64 kPage = 4096;

qint64 Pages(qint64 bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

// A small file system of the test's own (a tmpfs), so that a disk can be filled to the byte
// without touching the machine's. Mounting needs root; elsewhere the test is skipped.
class SmallDisk {
  public:
    explicit SmallDisk(const QString& where) : path_(where) {
        QDir().mkpath(path_);
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_), "tmpfs", 0, "size=2m") == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(QFile::encodeName(path_), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    // Fills the disk until exactly `room` bytes (whole pages) are left.
    void LeaveRoom(qint64 room) {
        QFile::remove(path_ + QStringLiteral("/filler"));
        struct statvfs disk {};
        ::statvfs(QFile::encodeName(path_), &disk);
        const qint64 free = static_cast<qint64>(disk.f_bavail) * disk.f_frsize;
        QFile filler(path_ + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        filler.write(QByteArray(free - room, 'f'));
        filler.close();
        ::statvfs(QFile::encodeName(path_), &disk);
        QCOMPARE(static_cast<qint64>(disk.f_bavail) * disk.f_frsize, room);
    }

  private:
    QString path_;
    bool mounted_ = false;
};

}  // namespace

class SavePictureTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QStringList questions;

    void Save(const QString& path, bool answer = true) {
        form->SaveDialog1.AnswerWith([path] { return path; });
        form->SaveDialog1.ConfirmWith([this, answer](const QString& question) {
            questions << question;
            return answer;
        });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    }

    void RunRows(const std::vector<SaveRow>& rows, bool georeferenced) {
        const QDir folder(files.path());
        for (const SaveRow& row : rows) {
            const QString chosen = QString::fromLatin1(row.chosen);
            if (row.before) {
                row.before(folder);
            }
            const QMap<QString, QString> before = Listing(folder);
            messages.clear();
            titles.clear();
            questions.clear();
            Save(folder.filePath(chosen));
            QVERIFY2(questions.isEmpty(), qPrintable(chosen + ": " + questions.join('\n')));
            if (!row.reason.isEmpty()) {
                QCOMPARE(messages,
                         QStringList{QStringLiteral("Cannot save the picture as \"%1\": %2.")
                                         .arg(folder.filePath(row.refusedAs), row.reason)});
                QCOMPARE(titles, QStringList{QStringLiteral("Save picture")});
                QVERIFY2(Listing(folder) == before, row.chosen);
                continue;
            }
            QVERIFY2(messages.isEmpty(), qPrintable(chosen + ": " + messages.join('\n')));
            const QString picture = folder.filePath(QString::fromLatin1(row.picture));
            QCOMPARE(QImageReader(picture).format(), QByteArray(row.format));
            const QImage saved(picture);
            if (QByteArray(row.format) != "jpeg") {  // JPEG is lossy
                QCOMPARE(saved, Map().convertToFormat(saved.format()));
            }
            QFile world(folder.filePath(QString::fromLatin1(row.world)));
            QCOMPARE(world.exists(), georeferenced);
            if (georeferenced) {
                QVERIFY(world.open(QIODevice::ReadOnly));
                QCOMPARE(world.readAll(), QByteArray(kWorldFile));
            }
        }
    }

  private slots:
    void init() { MakeShownRasterForm(); }

    void targetsOfARaster() {
        const QString source = WriteFile(QStringLiteral("source.asc"), kAsciiGrid);
        const QString dem = files.filePath(QStringLiteral("dem.tif"));
        QCOMPARE(QProcess::execute(QStringLiteral("gdal_translate"),
                                   {QStringLiteral("-q"), source, dem}),
                 0);
        QVERIFY(QFile::link(dem, files.filePath(QStringLiteral("dem-link.tif"))));
        Open(files.filePath(QStringLiteral("dem-link.tif")));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QDir(files.path()).mkdir(QStringLiteral("real"));
        const std::vector<SaveRow> rows = {
            {"map.png", {}, {}, {}, "map.png", "png", "map.pgw"},
            {"map.jpg", {}, {}, {}, "map.jpg", "jpeg", "map.jgw"},
            {"map.tif", {}, {}, {}, "map.tif", "tiff", "map.tfw"},
            {"map.bmp", {}, {}, {}, "map.bmp", "bmp", "map.bpw"},
            {"MAP.JPEG", {}, {}, {}, "MAP.JPEG", "jpeg", "MAP.JGW"},
            // A name whose suffix is no picture's, a world file's among them, is given .png:
            // the world file never overwrites the picture.
            {"w.pgw", {}, {}, {}, "w.png", "png", "w.pgw"},
            {"y.png.pgw", {}, {}, {}, "y.png.png", "png", "y.png.pgw"},
            {"plain", {}, {}, {}, "plain.png", "png", "plain.pgw"},
            // Through a link: the file it names is written, the world file beside that file.
            {"link.png",
             [](const QDir& f) { Link(f, "link.png", f.filePath(QStringLiteral("real/t.png"))); },
             {},
             {},
             "real/t.png",
             "png",
             "real/t.pgw"},
            // A link to a name of no picture's, where nothing stands yet: the name chosen says
            // the format, and the world file takes the target's name with its suffix added.
            {"notes-link.png",
             [](const QDir& f) {
                 Link(f, "notes-link.png", f.filePath(QStringLiteral("real/notes")));
             },
             {},
             {},
             "real/notes",
             "png",
             "real/notes.pgw"},
            // What is not a regular file, the picture's or the world file's name.
            {"fifo.png", [](const QDir& f) { Fifo(f, "fifo.png"); }, "fifo.png",
             "cannot be written: not a regular file"},
            {"device.png", [](const QDir& f) { Device(f, "device.png"); }, "device.png",
             "cannot be written: not a regular file"},
            {"device-link.png",
             [](const QDir& f) {
                 Device(f, "device");
                 Link(f, "device-link.png", f.filePath(QStringLiteral("device")));
             },
             "device-link.png", "cannot be written: not a regular file"},
            {"pw.png", [](const QDir& f) { Fifo(f, "pw.pgw"); }, "pw.png",
             QStringLiteral("its world file \"%1\": cannot be written: not a regular file")
                 .arg(files.filePath(QStringLiteral("pw.pgw")))},
            {"ps.png", [](const QDir& f) { Fifo(f, "ps.png.aux.xml"); }, "ps.png",
             QStringLiteral("its sidecar \"%1\": cannot be written: not a regular file")
                 .arg(files.filePath(QStringLiteral("ps.png.aux.xml")))},
            {"folder.png", [](const QDir& f) { f.mkdir(QStringLiteral("folder.png")); },
             "folder.png", "cannot be written: Is a directory"},
            // The raster on the map, through any link, and the files beside it with its name.
            {"dem.tif", {}, "dem.tif", "it is the open raster itself"},
            {"hard.tif",
             [&dem](const QDir& f) {
                 QCOMPARE(::link(QFile::encodeName(dem),
                                 QFile::encodeName(f.filePath(QStringLiteral("hard.tif")))),
                          0);
             },
             "hard.tif", "it is the open raster itself"},
            {"dem.png",
             {},
             "dem.png",
             "it would be a file of the open raster's dataset (it lies beside the raster and "
             "carries its name)"},
            {"DEM.TFW",
             {},
             "DEM.png",
             "it would be a file of the open raster's dataset (it lies beside the raster and "
             "carries its name)"},
            {"dem-link.png",
             {},
             "dem-link.png",
             "it would be a file of the open raster's dataset (it lies beside the raster and "
             "carries its name)"},
            {"demo.png", {}, {}, {}, "demo.png", "png", "demo.pgw"},
        };
        RunRows(rows, true);
        QVERIFY(QFileInfo(files.filePath(QStringLiteral("link.png"))).isSymLink());
    }

    void targetsOfAGridFile() {
        const QString grid = files.filePath(QStringLiteral("sample.bmp"));
        QVERIFY(QFile::copy(QStringLiteral(VIEWER_SAMPLE_GRID), grid));
        Open(grid);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const std::vector<SaveRow> rows = {
            {"grid.png", {}, {}, {}, "grid.png", "png", "grid.pgw"},
            {"sample.bmp", {}, "sample.bmp", "it is the open grid file itself"},
            // Beside a grid file its name is free: a grid file has no dataset.
            {"sample.png", {}, {}, {}, "sample.png", "png", "sample.pgw"},
        };
        RunRows(rows, false);
    }

    // Files that stand there: the question names the picture and its world file; No leaves
    // both, Yes replaces them, or removes a world file that would place the new picture wrongly.
    void filesThatStandThereAreReplacedAfterAQuestion() {
        const QDir folder(files.path());
        const struct {
            bool raster;
            QStringList standing;
            bool answer;
            QString question;
            bool worldAfter;
        } rows[] = {
            {true,
             {"a.png", "a.pgw"},
             true,
             "Replace \"%1/a.png\" and its world file \"%1/a.pgw\"?",
             true},
            {true,
             {"b.png"},
             true,
             "Replace \"%1/b.png\"? Its world file \"%1/b.pgw\" is written beside it.",
             true},
            {true,
             {"c.pgw"},
             true,
             "Replace the world file \"%1/c.pgw\" beside the new picture \"%1/c.png\"?",
             true},
            {true,
             {"d.png", "d.pgw"},
             false,
             "Replace \"%1/d.png\" and its world file \"%1/d.pgw\"?",
             true},
            {false,
             {"e.png", "e.pgw"},
             true,
             "Replace \"%1/e.png\" and remove its world file \"%1/e.pgw\", which would place the "
             "new picture wrongly?",
             false},
            {false,
             {"f.pgw"},
             true,
             "Remove the world file \"%1/f.pgw\", which would place the new picture "
             "\"%1/f.png\" wrongly?",
             false},
            {false, {"g.png"}, true, "Replace \"%1/g.png\"?", false},
            {false,
             {"h.png", "h.pgw"},
             false,
             "Replace \"%1/h.png\" and remove its world file \"%1/h.pgw\", which would place the "
             "new picture wrongly?",
             true},
        };
        WriteFile(QStringLiteral("hills.asc"), kAsciiGrid);
        for (const auto& row : rows) {
            Open(row.raster ? files.filePath(QStringLiteral("hills.asc"))
                            : QStringLiteral(VIEWER_SAMPLE_GRID));
            for (const QString& name : row.standing) {
                Write(folder, qPrintable(name), "old");
            }
            const QString picture = folder.filePath(row.standing[0].left(1) + ".png");
            const QString world = folder.filePath(row.standing[0].left(1) + ".pgw");
            questions.clear();
            Save(picture, row.answer);
            QCOMPARE(questions, QStringList{row.question.arg(folder.path())});
            QCOMPARE(QImageReader(picture).format().isEmpty(), !row.answer);
            QCOMPARE(QFile::exists(world), row.worldAfter);
            if (row.worldAfter) {
                QFile file(world);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll() == "old", !row.answer);
            }
        }
    }

    // A disk that fills up during a save: the picture, its world file and its sidecar are each
    // written whole before any of them replaces what stands there, so every old file stays as it
    // was, byte for byte, and the message says what could not be written and why.
    void aFullDiskLeavesEveryOldFileAsItWas() {
        const QString dem = files.filePath(QStringLiteral("dem.tif"));
        QCOMPARE(QProcess::execute(
                     QStringLiteral("gdal_translate"),
                     {QStringLiteral("-q"), QStringLiteral("-a_srs"), QStringLiteral("EPSG:32617"),
                      WriteFile(QStringLiteral("source.asc"), kAsciiGrid), dem}),
                 0);
        Open(dem);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        SmallDisk disk(files.filePath(QStringLiteral("disk")));
        if (!disk.Mounted()) {
            QSKIP("a small file system of the test's own needs root to mount");
        }
        const QDir folder(files.filePath(QStringLiteral("disk")));
        const QImage expected =
            window::MapPicture(*Control<window::FormSurface>("Surface"), state->ElevationGrid);
        const qint64 picture = Png(expected).size();
        QImage old(64, 64, QImage::Format_RGB32);
        old.fill(Qt::darkGreen);
        const struct {
            const char* name;
            qint64 room;  // what the disk has left when the save starts
            QString reason;
        } rows[] = {
            {"picture", Pages(picture) - kPage, QStringLiteral("no space left on the device")},
            {"world file", Pages(picture),
             QStringLiteral("its world file \"%1\" cannot be written (no space left on the "
                            "device), so nothing was saved")
                 .arg(folder.filePath(QStringLiteral("old.pgw")))},
            {"sidecar", Pages(picture) + kPage,
             QStringLiteral("its coordinate system file \"%1\" cannot be written (no space left "
                            "on the device), so nothing was saved")
                 .arg(folder.filePath(QStringLiteral("old.png.aux.xml")))},
            {"all of them", Pages(picture) + 2 * kPage, {}},
        };
        for (const auto& row : rows) {
            for (const char* name : {"old.png", "old.pgw", "old.png.aux.xml"}) {
                QFile::remove(folder.filePath(QString::fromLatin1(name)));
            }
            Write(folder, "old.png", Png(old));
            Write(folder, "old.pgw", "old world\n");
            Write(folder, "old.png.aux.xml", "<PAMDataset/>\n");
            disk.LeaveRoom(row.room);
            QMap<QString, QString> before = Listing(folder);
            messages.clear();
            Save(folder.filePath(QStringLiteral("old.png")));
            if (row.reason.isEmpty()) {
                QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
                QCOMPARE(QImage(folder.filePath(QStringLiteral("old.png")))
                             .convertToFormat(expected.format()),
                         expected);
                continue;
            }
            QCOMPARE(messages,
                     QStringList{QStringLiteral("Cannot save the picture as \"%1\": %2.")
                                     .arg(folder.filePath(QStringLiteral("old.png")), row.reason)});
            QVERIFY2(Listing(folder) == before, row.name);
        }
    }

    // Files the open raster reads that carry no name of its own, a virtual raster's tile, are
    // refused like the raster itself: the converter child lists them.
    void aVirtualRastersTileIsNeverWritten() {
        const QString tile = files.filePath(QStringLiteral("tile.tif"));
        QCOMPARE(QProcess::execute(QStringLiteral("gdal_translate"),
                                   {QStringLiteral("-q"),
                                    WriteFile(QStringLiteral("source.asc"), kAsciiGrid), tile}),
                 0);
        const QString mosaic = files.filePath(QStringLiteral("mosaic.vrt"));
        QCOMPARE(
            QProcess::execute(QStringLiteral("gdalbuildvrt"), {QStringLiteral("-q"), mosaic, tile}),
            0);
        Open(mosaic);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const std::vector<SaveRow> rows = {
            {"tile.tif", {}, "tile.tif", "it is a file of the open raster's dataset"},
            {"mosaic.vrt",
             {},
             "mosaic.png",
             "it would be a file of the open raster's dataset (it lies beside the raster and "
             "carries its name)"},
            {"elsewhere.tif", {}, {}, {}, "elsewhere.tif", "tiff", "elsewhere.tfw"},
        };
        RunRows(rows, true);
    }

    // A stale world file or sidecar that is a symbolic link: the link is removed, the file it
    // names stays.
    void aStaleLinkIsRemovedAsALink() {
        const QDir folder(files.path());
        Write(folder, "precious.txt", "keep me\n");
        const QString precious = folder.filePath(QStringLiteral("precious.txt"));
        WriteFile(QStringLiteral("hills.asc"), kAsciiGrid);
        const struct {
            QString open;  // a grid file keeps no world file; a raster without a system, no sidecar
            const char* stale;
        } rows[] = {
            {QStringLiteral(VIEWER_SAMPLE_GRID), "pic.pgw"},
            {files.filePath(QStringLiteral("hills.asc")), "pic.png.aux.xml"},
        };
        for (const auto& row : rows) {
            Open(row.open);
            Link(folder, row.stale, precious);
            questions.clear();
            Save(folder.filePath(QStringLiteral("pic.png")));
            QCOMPARE(questions.size(), 1);
            QVERIFY2(questions[0].contains(folder.filePath(QString::fromLatin1(row.stale))),
                     qPrintable(questions[0]));
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QVERIFY(!QFileInfo(folder.filePath(QString::fromLatin1(row.stale))).isSymLink());
            QFile kept(precious);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("keep me\n"));
        }
    }
};

VIEWER_TEST_MAIN(SavePictureTest)
#include "SavePictureTest.moc"
