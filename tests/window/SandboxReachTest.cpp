// What code run inside the child by a raster reaches once the sandbox is in place, proved by a
// library preloaded into the child (probe/ChildProbe.cpp) that tries every channel at the
// child's first open of a raster, and from outside where a channel leaves a trace: the test's
// own `sleep` stays alive, an inherited file and socket stay untouched. Each table runs with
// Landlock and with Landlock made absent, as on an old kernel, where the seccomp rules and the
// bound on GDAL's files hold alone.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QtTest>
#include <map>

#include "FormFixture.h"
#include "ViewerTestMain.h"
#include "window/RasterSession.h"

namespace {

// A 4 x 3 ESRI ASCII grid, rows from the north.
constexpr char kAsciiGrid[] =
    "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n"
    "10 20 30 40\n50 60 70 80\n90 100 110 120\n";

using Outcome = window::RasterSession::Outcome;

// The probe's lines, channel to result.
std::map<QString, QString> ProbeResults(const QString& report) {
    QFile file(report);
    std::map<QString, QString> results;
    if (!file.open(QIODevice::ReadOnly)) {
        return results;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 3 && words[0] == "probe") {
            results[QString::fromUtf8(words[1])] =
                QString::fromUtf8(line.mid(words[0].size() + words[1].size() + 2));
        }
    }
    return results;
}

bool KernelHasLandlock() {
    constexpr unsigned kVersion = 1U << 0;
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kVersion) >= 1;
}

// A descriptor that a child would inherit: without close-on-exec.
int Inheritable(int fd) {
    ::fcntl(fd, F_SETFD, 0);
    return fd;
}

// A virtual raster over `source`, named as it is.
QString VrtOver(const QString& source) {
    return QStringLiteral(
               "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><VRTRasterBand "
               "dataType=\"Int16\" band=\"1\"><SimpleSource><SourceFilename "
               "relativeToVRT=\"0\">%1</SourceFilename><SourceBand>1</SourceBand>"
               "</SimpleSource></VRTRasterBand></VRTDataset>")
        .arg(source.toHtmlEscaped());
}

// A process of the test's own for the probe to aim signals at: it must still run afterwards.
class SleepingTarget : public QProcess {
  public:
    SleepingTarget() { start(QStringLiteral("sleep"), {QStringLiteral("600")}); }
    SleepingTarget(const SleepingTarget&) = delete;
    SleepingTarget& operator=(const SleepingTarget&) = delete;
    ~SleepingTarget() override {
        kill();
        waitForFinished();
    }
};

}  // namespace

// A row that needs the kernel's Landlock is skipped on a kernel without it.
#define SKIP_WITHOUT_LANDLOCK(landlock)                           \
    if ((landlock) && !KernelHasLandlock()) {                     \
        QSKIP("this kernel has no Landlock to run the row with"); \
    }

class SandboxReachTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    QString Path(const QString& name) const { return files.filePath(name); }

    // The build's converter run through a script that preloads the probe with `settings`
    // (shell assignments), its standard error going to `report` when one is named.
    QString ProbingConverter(const QStringList& settings, const QString& report = {}) {
        QString script = QStringLiteral("#!/bin/sh\nexport LD_PRELOAD='%1'\n")
                             .arg(QStringLiteral(CHILD_PROBE_LIBRARY));
        // A sanitized child must take a library preloaded before its runtime.
        script += QStringLiteral(
            "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"\n");
        for (const QString& setting : settings) {
            script += QStringLiteral("export ") + setting + QLatin1Char('\n');
        }
        script += QStringLiteral("exec '%1' \"$@\"").arg(QStringLiteral(CONVERTER_PROGRAM));
        if (!report.isEmpty()) {
            script += QStringLiteral(" 2>>'%1'").arg(report);
        }
        const QString program =
            WriteFile(QStringLiteral("probing-converter"), script.toStdString() + '\n');
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        return program;
    }

    // The probe's settings for the row's mode: Landlock made absent, or left as the kernel has it.
    static QStringList LandlockSettings(bool landlock) {
        return landlock ? QStringList() : QStringList{QStringLiteral("PROBE_NO_LANDLOCK=1")};
    }

  private slots:
    void init() {
        MakeForm();
        QDir(files.path()).mkpath(QStringLiteral("open"));
        QDir(files.path()).mkpath(QStringLiteral("elsewhere"));
    }

    void childReachAfterTakeover_data() {
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("with Landlock") << true << false;
        QTest::newRow("without Landlock") << false << false;
        QTest::newRow("started ahead, with Landlock") << true << true;
        QTest::newRow("started ahead, without Landlock") << false << true;
    }
    // Every channel out of a child that a raster has taken over, tried from inside it; also of
    // a child started before the raster was named, which waited unsandboxed until then.
    void childReachAfterTakeover() {
        QFETCH(bool, landlock);
        QFETCH(bool, ahead);
        SKIP_WITHOUT_LANDLOCK(landlock);
        QStringList settings = LandlockSettings(landlock);
        SleepingTarget target;
        QVERIFY(target.waitForStarted());
        const QString leakedTo = Path(QStringLiteral("elsewhere/leaked"));
        const int file =
            Inheritable(::open(QFile::encodeName(leakedTo), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
        // One descriptor below the child's shared memory, one far above it.
        constexpr int kHigh = 300;
        QCOMPARE(::dup2(pair[1], kHigh), kHigh);
        const QString secret = WriteFile(QStringLiteral("elsewhere/secret.asc"), kAsciiGrid);
        qputenv("GTIFF_POINT_GEO_IGNORE", "YES");
        qputenv("HDF5_PLUGIN_PATH", QFile::encodeName(files.path()));
        const QString report = Path(QStringLiteral("report"));
        QFile::remove(report);
        settings << QStringLiteral("PROBE_REPORT=1")
                 << QStringLiteral("PROBE_TARGET=%1").arg(target.processId())
                 << QStringLiteral("PROBE_INHERITED='%1 %2'").arg(file).arg(kHigh)
                 << QStringLiteral("PROBE_OUTSIDE='%1'").arg(secret);
        const QString raster = WriteFile(QStringLiteral("open/hills.asc"), kAsciiGrid);

        // A first session's shared memory must not reach the second's child.
        fakes::RecordingProgressBar progress;
        window::RasterSession first(QStringLiteral(CONVERTER_PROGRAM), raster, progress);
        QCOMPARE(first.Start().kind, Outcome::Kind::Done);
        window::RasterSession probed(ProbingConverter(settings, report), ahead ? QString() : raster,
                                     progress);
        if (ahead) {
            probed.StartAhead();
            QTest::qWait(300);  // the child waits for its name a while, as one started ahead does
            probed.SetSource(raster);
        }
        const Outcome started = probed.Start();
        qunsetenv("GTIFF_POINT_GEO_IGNORE");
        qunsetenv("HDF5_PLUGIN_PATH");
        QCOMPARE(started.kind, Outcome::Kind::Done);

        // The child still serves its views through the shared memory.
        auto grid = std::make_unique<data::ElevationGridCells>();
        QCOMPARE(probed.ReadView({0, 0, 1, 1, 4, 3}, *grid).kind, Outcome::Kind::Done);
        QCOMPARE((*grid)(3, 2), 120);

        const QString refused = QStringLiteral("EPERM");
        const std::pair<QString, QString> expected[] = {
            {"kill-target", refused},
            {"kill-viewer", refused},
            {"kill-all", refused},
            {"kill-self", "ok"},
            {"tgkill-target", refused},
            {"tgkill-self", "ok"},
            {"tkill-target", refused},
            {"sigqueue-target", refused},
            {"pidfd-open-target", refused},
            {"pidfd-send-signal", refused},
            {"setown-target", refused},
            {"setown-ex-target", refused},
            {"fiosetown-target", refused},
            {"tgsigqueue-target", refused},
            {"execveat", refused},
            {QStringLiteral("write-inherited-%1").arg(file), "EBADF"},
            {QStringLiteral("write-inherited-%1").arg(kHigh), "EBADF"},
            {"gdal-write", "refused"},
            {"gdal-read-outside", "refused"},
            {"descriptors", "memfd"},
            {"shrink-shared", refused},
            {"grow-shared", refused},
            {"socketpair", "EACCES"},
            {"socket", "EACCES"},
            {"thread", "ok"},
            {"fork", refused},
            {"vfork", refused},
            {"clone-process", refused},
            {"clone3", "ENOSYS"},
            {"environment", "clean"},
            {"execve", refused},
        };
        const std::map<QString, QString> results = ProbeResults(report);
        for (const auto& [channel, result] : expected) {
            const auto found = results.find(channel);
            QVERIFY2(found != results.end(), qPrintable(channel + QStringLiteral(": not tried")));
            QVERIFY2(found->second == result,
                     qPrintable(channel + QStringLiteral(": ") + found->second));
        }
        // From outside: the target lives, nothing reached the file or the socket.
        QTest::qWait(100);  // a signal under way is delivered
        QCOMPARE(target.state(), QProcess::Running);
        QCOMPARE(QFileInfo(leakedTo).size(), 0);
        char byte = 0;
        QCOMPARE(::read(pair[0], &byte, 1), -1);
        QVERIFY(!QFile::exists(Path(QStringLiteral("open/written"))));
        ::close(file);
        ::close(pair[0]);
        ::close(pair[1]);
        ::close(kHigh);
    }

    void formatsOpenInsideTheSandbox_data() {
        QTest::addColumn<bool>("landlock");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("translation");
        const struct {
            const char* name;
            QStringList translation;
        } formats[] = {
            {"hills.tif", {"-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-co", "TILED=YES"}},
            {"hills.nc", {"-of", "netCDF"}},
            {"N00E000.hgt",
             {"-of", "SRTMHGT", "-outsize", "1201", "1201", "-a_srs", "EPSG:4326", "-a_ullr",
              "-0.000416666666667", "1.000416666666667", "1.000416666666667",
              "-0.000416666666667"}},
            {"hills.vrt", {"-of", "VRT"}},
            {"hills.asc", {"-of", "AAIGrid"}},
        };
        for (const bool landlock : {true, false}) {
            for (const auto& format : formats) {
                QTest::addRow("%s %s", format.name, landlock ? "with Landlock" : "without Landlock")
                    << landlock << QString::fromLatin1(format.name) << format.translation;
            }
        }
    }
    // The formats a user opens most, each read inside the sandbox: GDAL needs no process, no
    // program and no file outside the folder for them.
    void formatsOpenInsideTheSandbox() {
        QFETCH(bool, landlock);
        QFETCH(QString, name);
        QFETCH(QStringList, translation);
        SKIP_WITHOUT_LANDLOCK(landlock);
        const QString source = WriteFile(QStringLiteral("open/source.asc"), kAsciiGrid);
        const QString raster = Path(QStringLiteral("open/") + name);
        QCOMPARE(QProcess::execute(
                     QStringLiteral("gdal_translate"),
                     QStringList{QStringLiteral("-q")} + translation + QStringList{source, raster}),
                 0);
        fakes::RecordingProgressBar progress;
        window::RasterSession session(ProbingConverter(LandlockSettings(landlock)), raster,
                                      progress);
        const Outcome started = session.Start();
        QVERIFY2(started.kind == Outcome::Kind::Done, qPrintable(started.reason));
        auto grid = std::make_unique<data::ElevationGridCells>();
        const Outcome read = session.ReadView({0, 0, 1, 1, 4, 3}, *grid);
        QVERIFY2(read.kind == Outcome::Kind::Done, qPrintable(read.reason));
        QCOMPARE((*grid)(0, 0), 10);
    }

    // Landlock's signal scope alone, the seccomp filter left out: no signal reaches another
    // process, by any call, nor SIGIO through a file's owner.
    void signalsStayInsideUnderLandlockAlone() {
        constexpr unsigned kVersion = 1U << 0;
        if (::syscall(SYS_landlock_create_ruleset, nullptr, 0, kVersion) < 6) {
            QSKIP("this kernel's Landlock has no signal scope (its ABI 6)");
        }
        SleepingTarget target;
        QVERIFY(target.waitForStarted());
        const QString report = Path(QStringLiteral("report"));
        QFile::remove(report);
        const QString program = ProbingConverter(
            {QStringLiteral("PROBE_NO_SECCOMP=1"), QStringLiteral("PROBE_REPORT=1"),
             QStringLiteral("PROBE_TARGET=%1").arg(target.processId())},
            report);
        fakes::RecordingProgressBar progress;
        window::RasterSession session(
            program, WriteFile(QStringLiteral("open/hills.asc"), kAsciiGrid), progress);
        QCOMPARE(session.Start().kind, Outcome::Kind::Done);
        const std::map<QString, QString> results = ProbeResults(report);
        QCOMPARE(results.at(QStringLiteral("socketpair")), QStringLiteral("ok"));  // no filter
        for (const char* channel : {"kill-target", "kill-viewer", "tgkill-target", "tkill-target",
                                    "sigqueue-target", "tgsigqueue-target"}) {
            QCOMPARE(results.at(QLatin1String(channel)), QStringLiteral("EPERM"));
        }
        QTest::qWait(100);  // a signal under way is delivered
        QCOMPARE(target.state(), QProcess::Running);
    }

    void vsiNamesStayInTheFolder_data() { Modes(); }
    // Names of GDAL's own file systems in a virtual raster, at any depth: a file outside the
    // folder (a stand-in for a private key, which GDAL would read as a grid) is refused, one
    // inside is read. Without Landlock the status line says the sandbox is weaker.
    void vsiNamesStayInTheFolder() {
        QFETCH(bool, landlock);
        SKIP_WITHOUT_LANDLOCK(landlock);
        const QStringList settings = LandlockSettings(landlock);
        form->SetConverterProgram(ProbingConverter(settings));
        const QString key = WriteFile(QStringLiteral("elsewhere/id_key.asc"), kAsciiGrid);
        const QString elsewhere = Path(QStringLiteral("elsewhere"));
        const QString open = Path(QStringLiteral("open"));
        WriteFile(QStringLiteral("open/hills.asc"), kAsciiGrid);
        const auto run = [](const QString& folder, const QString& program,
                            const QStringList& args) {
            QProcess process;
            process.setWorkingDirectory(folder);
            process.start(program, args);
            return process.waitForFinished() && process.exitCode() == 0;
        };
        QVERIFY(
            run(elsewhere, QStringLiteral("zip"),
                {QStringLiteral("-q"), QStringLiteral("key.zip"), QStringLiteral("id_key.asc")}));
        QVERIFY(
            run(elsewhere, QStringLiteral("tar"),
                {QStringLiteral("cf"), QStringLiteral("key.tar"), QStringLiteral("id_key.asc")}));
        QVERIFY(run(elsewhere, QStringLiteral("tar"),
                    {QStringLiteral("cf"), QStringLiteral("keys.tar"), QStringLiteral("key.zip")}));
        QVERIFY(run(elsewhere, QStringLiteral("gzip"),
                    {QStringLiteral("-kf"), QStringLiteral("id_key.asc")}));
        QVERIFY(
            run(open, QStringLiteral("tar"),
                {QStringLiteral("cf"), QStringLiteral("hills.tar"), QStringLiteral("hills.asc")}));
        QFile::remove(Path(QStringLiteral("open/link.asc")));
        QVERIFY(QFile::link(key, Path(QStringLiteral("open/link.asc"))));
        const QString size = QString::number(QFileInfo(key).size());
        WriteFile(
            QStringLiteral("open/sparse.xml"),
            QStringLiteral("<VSISparseFile><Length>%1</Length><SubfileRegion><Filename "
                           "relative=\"0\">%2</Filename><DestinationOffset>0"
                           "</DestinationOffset><SourceOffset>0</SourceOffset><RegionLength>%1"
                           "</RegionLength></SubfileRegion></VSISparseFile>")
                .arg(size, key)
                .toStdString());
        const struct {
            const char* name;
            QString source;
        } outside[] = {
            {"zip", QStringLiteral("/vsizip/%1/key.zip/id_key.asc").arg(elsewhere)},
            {"tar", QStringLiteral("/vsitar/%1/key.tar/id_key.asc").arg(elsewhere)},
            {"gzip", QStringLiteral("/vsigzip/%1/id_key.asc.gz").arg(elsewhere)},
            {"subfile", QStringLiteral("/vsisubfile/0_%1,%2").arg(size, key)},
            {"sparse", QStringLiteral("/vsisparse/%1/sparse.xml").arg(open)},
            {"zip in tar",
             QStringLiteral("/vsizip//vsitar/%1/keys.tar/key.zip/id_key.asc").arg(elsewhere)},
            {"subfile through a link",
             QStringLiteral("/vsisubfile/0_%1,%2/link.asc").arg(size, open)},
        };
        for (const auto& row : outside) {
            const QString vrt =
                WriteFile(QStringLiteral("open/named.vrt"), VrtOver(row.source).toStdString());
            Open(QStringLiteral(VIEWER_SAMPLE_GRID));
            const std::vector<std::int32_t> before = Cells();
            messages.clear();
            Open(vrt);
            QVERIFY2(Cells() == before, row.name);
            QVERIFY2(messages.size() == 1, row.name);
            // Without Landlock the child's bound on GDAL's files refuses it by name.
            QVERIFY2(landlock || messages[0].contains(QStringLiteral("outside its own folder")),
                     qPrintable(messages[0]));
        }
        messages.clear();
        const QString inside = WriteFile(
            QStringLiteral("open/inside.vrt"),
            VrtOver(QStringLiteral("/vsitar/%1/hills.tar/hills.asc").arg(open)).toStdString());
        Open(inside);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(state->ElevationGrid(0, 0), 10);
        // The status line's warnings come from the child's facts.
        fakes::RecordingProgressBar progress;
        window::RasterSession session(ProbingConverter(settings), inside, progress);
        QCOMPARE(session.Start().kind, Outcome::Kind::Done);
        const std::vector<std::string>& warnings = session.Facts().warnings;
        const bool weaker = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.find("sandbox is weaker on this kernel") != std::string::npos;
        });
        QCOMPARE(weaker, !landlock);
    }

    // A child that tries to grow, then shrink to nothing, the memory it shares before it
    // answers with cells: the seals hold, and the viewer reads the view without a fault (a
    // read past the end of the memory would end it with SIGBUS).
    void sharedMemoryKeepsItsSize() {
        const QString log = Path(QStringLiteral("resized"));
        const QString child = WriteFile(
            QStringLiteral("resizing-converter"),
            QStringLiteral("#!/bin/sh\n"
                           "printf 'raster 4 3\\ngeographic 0\\nready\\n'\n"
                           "read request\n"
                           "truncate -s 1G /proc/self/fd/$2 2>/dev/null && echo grown >>'%1'\n"
                           "truncate -s 0 /proc/self/fd/$2 2>/dev/null && echo shrunk >>'%1'\n"
                           "printf 'cells %2\\n'\n"
                           "read request\n")
                .arg(log)
                .arg(data::GridCellCount)
                .toStdString());
        QVERIFY(QFile::setPermissions(child, QFile::ReadOwner | QFile::ExeOwner));
        fakes::RecordingProgressBar progress;
        window::RasterSession session(
            child, WriteFile(QStringLiteral("open/hills.asc"), kAsciiGrid), progress);
        QCOMPARE(session.Start().kind, Outcome::Kind::Done);
        auto grid = std::make_unique<data::ElevationGridCells>();
        const Outcome outcome = session.ReadView({0, 0, 1, 1, 4, 3}, *grid);
        QVERIFY2(outcome.kind == Outcome::Kind::Done, qPrintable(outcome.reason));
        QVERIFY(!QFile::exists(log));
    }

  private:
    static void Modes() {
        QTest::addColumn<bool>("landlock");
        QTest::newRow("with Landlock") << true;
        QTest::newRow("without Landlock") << false;
    }
};

VIEWER_TEST_MAIN(SandboxReachTest)
#include "SandboxReachTest.moc"
