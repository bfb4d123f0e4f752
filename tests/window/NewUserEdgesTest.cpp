// What a person new to the viewer meets first, through Qt's real Open dialog used as a person
// uses it: the dialog shows a folder, a name is typed key by key (the name completion looks up
// every folder on the way), then Return. For every row, the dialog opens no file to list it or
// to complete its name (inotify watches the folders it shows, where a named pipe and files
// whose names say nothing of their type stand for the kernel's files that block a read), and
// the Open does what the file is.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <vector>

#include "FormFixture.h"
#include "ViewerTestMain.h"

namespace {

// The files opened or read inside the watched folders, by name. Folders are left out: listing
// them is the dialog's work.
class FileOpenWatch {
  public:
    FileOpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;
    ~FileOpenWatch() { ::close(fd_); }

    bool Watch(const QString& folder) {
        return ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                   IN_OPEN | IN_ACCESS) >= 0;
    }

    // The names seen since the last call.
    QStringList Opened() {
        QStringList names;
        alignas(struct inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (const char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                if ((event->mask & IN_ISDIR) == 0 && event->len > 0) {
                    names << QFile::decodeName(event->name);
                }
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        names.removeDuplicates();
        return names;
    }

  private:
    int fd_;
};

// How long the dialog may take to list a folder before the row fails, on a loaded machine.
constexpr int kListingBound = 30'000;

// What the Open must end in: the raster on the map, the sample's grid, the file refused with
// the grid held kept, or the grid file read as far as it goes.
enum class Shown { Raster, SampleGrid, Refused, ReadInPart };

struct EdgeRow {
    const char* name;
    // Makes the file in the row's own folder and returns the name to type.
    std::function<QString(const QDir& folder)> make;
    Shown shown;
    // For Shown::Refused and Shown::ReadInPart: the message's pattern, given the typed name.
    std::function<QString(const QString& typed)> message;
};

QString WriteText(const QDir& folder, const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    return file.fileName();
}

// The sample's numbers, `perLine` to a line.
QByteArray SampleNumbers(qsizetype count, qsizetype perLine) {
    QFile sample(QStringLiteral(VIEWER_SAMPLE_GRID));
    if (!sample.open(QIODevice::ReadOnly)) {
        qFatal("no sample");
    }
    const QList<QByteArray> numbers = sample.readAll().simplified().split(' ');
    QByteArray text;
    for (qsizetype i = 0; i < std::min(count, numbers.size()); ++i) {
        text += numbers[i] + ((i + 1) % perLine == 0 ? '\n' : ' ');
    }
    return text;
}

// An XYZ export of whole numbers: 4 x 3 cells of 30 m, rows from the north, x running along.
constexpr int kXyzRows[3][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
QByteArray WholeNumberXyz() {
    QByteArray text;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            text += QByteArray::number(15 + 30 * column) + ' ' + QByteArray::number(75 - 30 * row) +
                    ' ' + QByteArray::number(kXyzRows[row][column]) + '\n';
        }
    }
    return text;
}

QString Refused(const char* reason) {
    return QStringLiteral("^Cannot open \"%1\": ") + QRegularExpression::escape(reason) +
           QStringLiteral("\\.\nThe elevations held before are kept\\.$");
}

std::vector<EdgeRow> EdgeRows() {
    const auto noMessage = [](const QString&) { return QString(); };
    return {
        {"XyzOfWholeNumbers",
         [](const QDir& folder) {
             return WriteText(folder, QStringLiteral("points.xyz"), WholeNumberXyz());
         },
         Shown::Raster, noMessage},
        {"GridThreeValuesToALine",
         [](const QDir& folder) {
             return WriteText(folder, QStringLiteral("three.txt"),
                              SampleNumbers(data::GridCellCount, 3));
         },
         Shown::SampleGrid, noMessage},
        {"Sample",
         [](const QDir& folder) {
             const QString path = folder.filePath(QStringLiteral("jacksboro.txt"));
             QFile::copy(QStringLiteral(VIEWER_SAMPLE_GRID), path);
             return path;
         },
         Shown::SampleGrid, noMessage},
        {"GridFileTooShort",
         [](const QDir& folder) {
             return WriteText(folder, QStringLiteral("short.txt"), SampleNumbers(3000, 3));
         },
         Shown::ReadInPart,
         [](const QString& typed) {
             return QStringLiteral(
                        "^\"%1\", line \\d+, column \\d+: the file ends before the "
                        "grid is complete\\.\n3000 of the 276996 values were read; "
                        "the remaining cells are set to 0 \\(no data\\)\\.$")
                 .arg(QRegularExpression::escape(typed));
         }},
        {"NamedPipe",
         [](const QDir& folder) {
             const QString path = folder.filePath(QStringLiteral("pipe"));
             if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
                 qFatal("no pipe");
             }
             return path;
         },
         Shown::Refused,
         [](const QString& typed) {
             return Refused("not a regular file").arg(QRegularExpression::escape(typed));
         }},
        {"KernelFile", [](const QDir&) { return QStringLiteral("/proc/self/status"); },
         Shown::Refused,
         [](const QString& typed) {
             return Refused("a file the kernel makes up (under /proc or /sys), not a file of data")
                 .arg(QRegularExpression::escape(typed));
         }},
    };
}

// Files whose type Qt's MIME database can tell only from their content, and a named pipe whose
// open would wait for a writer: the list of every folder the dialog shows holds them.
void MakeStandIns(const QDir& folder) {
    WriteText(folder, QStringLiteral("kmsg"), "<6>a line of the kernel's\n");
    WriteText(folder, QStringLiteral("notes.unknown-extension"), "text\n");
    if (::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("kmsg-pipe"))).constData(),
                 0600) != 0) {
        qFatal("no pipe");
    }
}

}  // namespace

class NewUserEdgesTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void initTestCase();
    void openedThroughTheDialog();

  private:
    // Types `name` into the real dialog shown in `listed`, then Return, once the dialog has
    // listed `listed` and completion has looked up the typed name's folder. Returns the files
    // the dialog opened meanwhile, and whether both folders were listed.
    QStringList TypeIntoDialog(const QString& listed, const QString& name, bool& bothListed);

    std::vector<std::int32_t> sample_;
};

void NewUserEdgesTest::initTestCase() {
    MakeForm();
    Open(QStringLiteral(VIEWER_SAMPLE_GRID));
    QVERIFY(messages.isEmpty());
    sample_ = Cells();
}

QStringList NewUserEdgesTest::TypeIntoDialog(const QString& listed, const QString& name,
                                             bool& bothListed) {
    FileOpenWatch watch;
    const QString typedFolder = QFileInfo(name).absolutePath();
    if (!watch.Watch(listed) || !watch.Watch(typedFolder)) {
        qFatal("cannot watch the folders");
    }
    QStringList opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog->findChild<QFileSystemModel*>();
        QStringList loaded;
        const QMetaObject::Connection recording =
            connect(model, &QFileSystemModel::directoryLoaded,
                    [&loaded](const QString& path) { loaded << path; });
        dialog->setDirectory(listed);
        const bool listedLoaded =
            QTest::qWaitFor([&] { return loaded.contains(listed); }, kListingBound);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->clear();
        QTest::keyClicks(edit, name);
        bothListed = listedLoaded &&
                     QTest::qWaitFor([&] { return loaded.contains(typedFolder); }, kListingBound);
        disconnect(recording);  // `loaded` ends here, the model lives on
        // The completion list has done its lookups. Left open, it would take the Return and
        // put one of its entries in place of the name typed; on X it may open again as the
        // folder's last names arrive. So it is closed, the name typed is put back, and Return
        // given again while the dialog stays, as a person would.
        for (int returns = 0; returns < 5 && dialog->isVisible(); ++returns) {
            edit->completer()->popup()->hide();
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        opened = watch.Opened();  // before the Open itself reads the file
    });
    Click("ButtonOpenFile");
    return opened;
}

void NewUserEdgesTest::openedThroughTheDialog() {
    for (const EdgeRow& row : EdgeRows()) {
        MakeForm();
        Open(QStringLiteral(VIEWER_SAMPLE_GRID));
        form->OpenDialog1.AnswerWith({});  // the real dialog from here on
        QDir listed(files.path());
        QVERIFY(listed.mkpath(QString::fromLatin1(row.name)));
        QDir own(listed.filePath(QString::fromLatin1(row.name)));
        MakeStandIns(listed);
        MakeStandIns(own);
        const QString typed = row.make(own);

        bool bothListed = false;
        const QStringList opened = TypeIntoDialog(listed.path(), typed, bothListed);

        QVERIFY2(bothListed, row.name);
        QVERIFY2(opened.isEmpty(),
                 qPrintable(QStringLiteral("%1: the dialog opened %2")
                                .arg(row.name, opened.join(QStringLiteral(", ")))));
        QCOMPARE(form->OpenDialog1.FileName, typed);
        switch (row.shown) {
            case Shown::Raster:
                QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
                QVERIFY2(form->Origin().IsRaster(), row.name);
                QCOMPARE(state->ElevationGrid(0, 0), kXyzRows[0][0]);
                QCOMPARE(state->ElevationGrid(3 * 8, 2 * 8), kXyzRows[2][3]);
                break;
            case Shown::SampleGrid:
                QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
                QVERIFY2(!form->Origin().IsRaster(), row.name);
                QVERIFY2(Cells() == sample_, row.name);
                break;
            case Shown::Refused:
            case Shown::ReadInPart:
                QCOMPARE(messages.size(), 1);
                QVERIFY2(QRegularExpression(row.message(typed)).match(messages[0]).hasMatch(),
                         qPrintable(messages[0]));
                QCOMPARE(Cells() == sample_, row.shown == Shown::Refused);
                break;
        }
        // Delete the row's folder: the next row's listing shows its own.
        form.reset();
        QVERIFY(QDir(own).removeRecursively());
        for (const char* standIn : {"kmsg", "notes.unknown-extension", "kmsg-pipe"}) {
            QFile::remove(listed.filePath(QString::fromLatin1(standIn)));
        }
    }
}

VIEWER_TEST_MAIN(NewUserEdgesTest)

#include "NewUserEdgesTest.moc"
