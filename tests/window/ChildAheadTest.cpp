// A converter child started before a raster is chosen: it serves the next Open, another waits
// after it, and one never used leaves no process, descriptor or file behind.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "FormFixture.h"
#include "ViewerTestMain.h"

namespace {

// A 4 x 3 ESRI ASCII grid with a no-data value, rows from the north; the map shows each pixel
// as a block of 8 x 8 cells.
constexpr char kAsciiGrid[] =
    "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n"
    "10 20 30 40\n50 60 -9999 80\n90 100 110 120\n";
constexpr int kEnlarged = 8;

// The process's open descriptors, each with what it refers to.
QStringList Descriptors() {
    QStringList open;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : folder.entryList(QDir::Files | QDir::System)) {
        open << fd + QStringLiteral(" -> ") + QFileInfo(folder.filePath(fd)).symLinkTarget();
    }
    // The listing's own descriptor differs on every call.
    open.removeIf([](const QString& entry) { return entry.endsWith(QStringLiteral("/fd")); });
    return open;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Everything a child could leave behind in this process and in the temporary folder, which
// the test makes its own (the machine's is shared with other programs).
struct Traces {
    QList<pid_t> children = testsupport::ChildProcesses();
    QStringList descriptors = Descriptors();
    QStringList temporary = Entries(QDir::tempPath());
};

}  // namespace

class ChildAheadTest : public QObject, private testsupport::FormFixture {
    Q_OBJECT

  private:
    // A window that keeps a converter child waiting, once that child runs; its process.
    pid_t MakeFormWithChildAhead() {
        MakeForm();
        form->KeepConverterAhead(true);
        [] { QTRY_COMPARE(testsupport::ChildProcesses().size(), 1); }();
        return testsupport::ChildProcesses().value(0, -1);
    }

    void VerifyRasterShown() {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(form->Origin().IsRaster());
        const auto cell = [this](int x, int y) {
            return state->ElevationGrid(x * kEnlarged, y * kEnlarged);
        };
        QCOMPARE(cell(0, 0), 10);
        QCOMPARE(cell(3, 2), 120);
        QCOMPARE(cell(1, 1), 60);
        QVERIFY(!state->ElevationGrid.HasData(2 * kEnlarged, 1 * kEnlarged));
    }

  private slots:
    void initTestCase() {
        const QString temporary = files.filePath(QStringLiteral("temporary"));
        QVERIFY(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QCOMPARE(QDir::tempPath(), temporary);
    }

    // The first Open is served by the child that waited; a new child waits after each Open,
    // and the next Open takes that one.
    void eachOpenTakesTheChildWaiting() {
        const pid_t first = MakeFormWithChildAhead();
        Open(WriteFile(QStringLiteral("hills.asc"), kAsciiGrid));
        VerifyRasterShown();
        QTRY_COMPARE(testsupport::ChildProcesses().size(), 2);
        QVERIFY(testsupport::ChildProcesses().contains(first));

        QList<pid_t> waiting = testsupport::ChildProcesses();
        waiting.removeAll(first);
        Open(WriteFile(QStringLiteral("valley.asc"), kAsciiGrid));
        VerifyRasterShown();
        QCOMPARE(form->Origin().source, files.filePath(QStringLiteral("valley.asc")).toStdString());
        // The first child ended with the raster it served; the second serves, a third waits.
        QTRY_COMPARE(testsupport::ChildProcesses().size(), 2);
        QVERIFY(!testsupport::ChildProcesses().contains(first));
        QVERIFY(testsupport::ChildProcesses().contains(waiting.value(0)));
    }

    // A child that died while it waited is replaced by the Open, which does not fail.
    void aChildKilledWhileWaitingGivesWayToANewOne() {
        const pid_t first = MakeFormWithChildAhead();
        QCOMPARE(::kill(first, SIGKILL), 0);
        QTest::qWait(50);  // the end is taken by the event loop, or still under way: both hold
        Open(WriteFile(QStringLiteral("hills.asc"), kAsciiGrid));
        VerifyRasterShown();
        QVERIFY(!testsupport::ChildProcesses().contains(first));
    }

    // An Open under way starts no other child beside its own, even when the child waiting was
    // due: the converter here is a script that answers a view after 0.6 s, with a failure.
    void noChildStartsDuringAnOpen() {
        const QString slow = WriteFile(QStringLiteral("slow-converter"),
                                       "#!/bin/sh\n"
                                       "printf 'raster 4 3\\ngeographic 0\\nready\\n'\n"
                                       "read request\n"
                                       "sleep 0.6\n"
                                       "echo 'failed too slow'\n");
        QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner);
        MakeForm();
        form->SetConverterProgram(slow);
        form->KeepConverterAhead(true);  // its first child is due before the Open ends
        QList<qsizetype> during;
        QTimer::singleShot(450, [&during] { during << testsupport::ChildProcesses().size(); });
        Open(WriteFile(QStringLiteral("hills.asc"), kAsciiGrid));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(during, QList<qsizetype>{1});
        // Once the Open is done, a child waits again.
        QTRY_COMPARE(testsupport::ChildProcesses().size(), 1);
    }

    void aChildNeverUsedLeavesNothingBehind_data() {
        QTest::addColumn<QString>("opened");
        QTest::newRow("the window closed at once") << QString();
        QTest::newRow("a grid file opened first") << QStringLiteral(VIEWER_SAMPLE_GRID);
    }
    // No process, descriptor, temporary or shared file stays once the window is gone; a grid
    // file's Open leaves the child waiting as it was and starts no other.
    void aChildNeverUsedLeavesNothingBehind() {
        QFETCH(QString, opened);
        MakeForm();  // whatever a first window opens for good is open before the count
        form.reset();
        const Traces before;
        QVERIFY(before.children.isEmpty());

        const pid_t waiting = MakeFormWithChildAhead();
        if (!opened.isEmpty()) {
            Open(opened);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QTest::qWait(400);  // longer than a new child would take to be started
            QCOMPARE(testsupport::ChildProcesses(), QList<pid_t>{waiting});
        }
        form.reset();
        const Traces after;
        QCOMPARE(after.children, before.children);
        QCOMPARE(after.descriptors, before.descriptors);
        QCOMPARE(after.temporary, before.temporary);
    }
};

VIEWER_TEST_MAIN(ChildAheadTest)
#include "ChildAheadTest.moc"
