// Names and kinds of file that an attacker can hand to the Open command, and exceptions whose
// message is markup: every message is shown as plain text, nothing blocks, and the grid held
// before is kept whenever the file cannot be opened.

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QtTest>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "FormFixture.h"
#include "MessageBoxWatcher.h"
#include "ViewerTestMain.h"
#include "window/Application.h"

namespace {

const QString kKept = QStringLiteral(".\nThe elevations held before are kept.");

struct HostileName {
    const char* name;
    QString fileName;                                // inside the test's folder
    std::function<void(const QString&)> make;        // makes the file at that path, if any
    std::function<QString(const QString&)> message;  // the message it must bring, given the path
    bool gridKept;
};

// A name longer than 121 characters is named by its first 50 and last 70: the box stays a few
// lines tall.
QString CannotOpen(const QString& path, const char* reason) {
    const QString shown = path.size() > 121 ? path.left(50) + QChar(0x2026) + path.right(70) : path;
    return QStringLiteral("Cannot open \"%1\": %2").arg(shown, QLatin1String(reason)) + kKept;
}

std::vector<HostileName> HostileNames() {
    const auto missing = [](const QString& path) {
        return CannotOpen(path, "No such file or directory");
    };
    const auto none = [](const QString&) {};
    return {
        {"ImageLoadingMarkup", QStringLiteral("<img src=/dev/zero>.txt"), none, missing, true},
        {"NestedTables", QStringLiteral("<table><tr><td>").repeated(12) + ".txt", none, missing,
         true},
        {"Link", QStringLiteral("<a href=\"https://example.invalid/x\">click</a>.txt"), none,
         missing, true},
        {"VeryLongName", QString(300, QLatin1Char('n')) + ".txt", none,
         [](const QString& path) { return CannotOpen(path, "File name too long"); }, true},
        {"NamedPipe", QStringLiteral("pipe.txt"),
         [](const QString& path) { QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0); },
         [](const QString& path) { return CannotOpen(path, "not a regular file"); }, true},
        // A line break in the name would add lines of its own to the message.
        {"NewlineInName", QStringLiteral("a\nAll 276996 values were read.txt"), none,
         [](const QString& path) {
             return CannotOpen(QString(path).replace(QLatin1Char('\n'), QStringLiteral("\\x0A")),
                               "No such file or directory");
         },
         true},
        // A dropped URL with %00: the system would end the name there and open "x".
        {"NulInName", QStringLiteral("x") + QChar(u'\0') + QStringLiteral(".txt"),
         [](const QString& path) {
             std::ofstream(QFile::encodeName(path.left(path.indexOf(QChar(u'\0')))).toStdString())
                 << "5";
         },
         [](const QString& path) {
             return CannotOpen(QString(path).replace(QChar(u'\0'), QStringLiteral("\\x00")),
                               "the name holds a NUL byte");
         },
         true},
        {"MarkupToken", QStringLiteral("heading.txt"),
         [](const QString& path) {
             std::ofstream(QFile::encodeName(path).toStdString()) << "1 <h1>big</h1> 2";
         },
         [](const QString& path) {
             return QStringLiteral(
                        "\"%1\", line 1, column 3: \"<h1>big</h1>\" is not a whole "
                        "number.\n1 of the 276996 values were read; the remaining "
                        "cells are set to 0 (no data).")
                 .arg(path);
         },
         false},
    };
}

}  // namespace

class HostileNamesTest : public QObject, public testsupport::FormFixture {
    Q_OBJECT

  private slots:
    void hostileNamesAndFilesBringPlainMessages();
    void typedNameWithQuotesIsTheFileOpened();
    void typedFolderWithQuotesIsEntered();
    void exceptionMessagesArePlainText();
    void badAllocWhileBuildingABoxIsShownAfterwards();

  private:
    std::vector<std::int32_t> Cells() const {
        const auto cells = state->ElevationGrid.Cells();
        return {cells.begin(), cells.end()};
    }
};

// Each row runs under the test's time limit: a pipe that blocked open() would hang it.
void HostileNamesTest::hostileNamesAndFilesBringPlainMessages() {
    for (const HostileName& row : HostileNames()) {
        MakeForm(false);
        Open(VIEWER_SAMPLE_GRID);
        const std::vector<std::int32_t> sample = Cells();
        const QString path = files.filePath(row.fileName);
        row.make(path);

        testsupport::MessageBoxWatcher watcher;
        Open(path);

        QVERIFY2(watcher.Boxes().size() == 1, row.name);
        const auto& box = watcher.Boxes().front();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.text, row.message(path));
        QCOMPARE(Cells() == sample, row.gridKept);
        QCOMPARE(Text("EditMax"), QString::number(row.gridKept ? 1074 : 1));
    }
}

void HostileNamesTest::typedNameWithQuotesIsTheFileOpened() {
    MakeForm();
    const QString quoted = WriteFile(QStringLiteral("q\"uo\"te.txt"), "5");
    WriteFile(QStringLiteral("uo"), "9");
    QStringList filters;
    QTimer::singleShot(0, [quoted, &filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        // The filters read by their names, as the dialog shows them.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; types != nullptr && i < types->count(); ++i) {
            filters << types->itemText(i);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(quoted);
        QTest::keyClick(name, Qt::Key_Return);
    });
    Click("ButtonOpenFile");
    QCOMPARE(form->OpenDialog1.FileName, quoted);
    QCOMPARE(filters, QStringList({QStringLiteral("TXT files"), QStringLiteral("Elevation rasters"),
                                   QStringLiteral("All files")}));
    QCOMPARE(state->ElevationGrid(0, data::GridRows - 1), 5);
}

// A typed folder name with a quote in it is walked into, as Qt's dialog walks into other
// folders: the dialog stays, in that folder, with the name field empty.
void HostileNamesTest::typedFolderWithQuotesIsEntered() {
    MakeForm();
    QVERIFY(QDir(files.path()).mkdir(QStringLiteral("fo\"lder")));
    QStringList afterEntering;
    QTimer::singleShot(0, [this, &afterEntering] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        dialog->setDirectory(files.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("fo\"lder"));
        static_cast<QDialog*>(dialog)->accept();  // as Return does
        afterEntering << QString::number(dialog->isVisible()) << name->text()
                      << dialog->directory().absolutePath();
        dialog->reject();
    });
    Click("ButtonOpenFile");
    QCOMPARE(afterEntering, (QStringList{QStringLiteral("1"), QString(),
                                         files.filePath(QStringLiteral("fo\"lder"))}));
    QVERIFY(form->OpenDialog1.FileName.isEmpty());
}

void HostileNamesTest::exceptionMessagesArePlainText() {
    testsupport::MessageBoxWatcher watcher;
    const QString markup = QStringLiteral("<b>bold</b><img src=/dev/zero>");
    QTimer::singleShot(0, [markup] { throw std::runtime_error(markup.toStdString()); });
    QTRY_COMPARE(watcher.Boxes().size(), 1);
    QCOMPARE(watcher.Boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(watcher.Boxes()[0].format, Qt::PlainText);
    QCOMPARE(watcher.Boxes()[0].text, markup);
}

namespace {

// A handler that runs out of memory while it builds a message box over the window.
class BoxBuilder final : public QObject {
  public:
    explicit BoxBuilder(QWidget& window) : window_(window) {}
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        auto box = std::make_unique<QMessageBox>(&window_);
        box->show();
        throw std::bad_alloc();
    }

  private:
    QWidget& window_;
};

}  // namespace

// Memory runs out while a message box is being built: the half-built box is torn down by the
// unwinding, and the exception is shown afterwards in a box of its own, not on top of the ruin.
void HostileNamesTest::badAllocWhileBuildingABoxIsShownAfterwards() {
    MakeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    testsupport::MessageBoxWatcher watcher;
    BoxBuilder builder(*form);
    QCoreApplication::postEvent(&builder, new QEvent(QEvent::User));
    QTRY_COMPARE(watcher.Boxes().size(), 1);
    QCOMPARE(watcher.Boxes()[0].text, QStringLiteral("std::bad_alloc"));
    QCOMPARE(watcher.Boxes()[0].format, Qt::PlainText);

    Open(VIEWER_SAMPLE_GRID);  // the loop went on and the window still works
    QCOMPARE(Text("EditMax"), QStringLiteral("1074"));
}

VIEWER_TEST_MAIN(HostileNamesTest)

#include "HostileNamesTest.moc"
