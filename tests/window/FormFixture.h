#pragma once

#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <fstream>
#include <memory>
#include <vector>

#include "data/ElevationState.h"
#include "fakes/RecordingWindow.h"
#include "platform/MemoryMapSurface.h"
#include "render/ElevationRendering.h"
#include "window/FormSurface.h"
#include "window/PaintBox.h"
#include "window/TrackBar.h"
#include "window/Unit1.h"

namespace testsupport {

// The children of this process (the converter children), from each process's parent in /proc.
inline QList<pid_t> ChildProcesses() {
    QList<pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == ::getpid()) {
            children << entry.toInt();
        }
    }
    return children;
}

// Drags `urls` onto the window and drops them there; true when the window took the drag.
inline bool DragAndDrop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(300, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents();  // the Open runs once the drop has ended
    return enter.isAccepted() && drop.isAccepted();
}

// A fresh state and main window for each test, with the dialogs answered by the test.
class FormFixture {
  public:
    // With `recordMessages`, read problems are collected in `messages` instead of being shown
    // in the window's message box.
    void MakeForm(bool recordMessages = true) {
        state = std::make_unique<data::ElevationState>();
        form = std::make_unique<window::TForm1>(*state);
        // A file that is not all whole numbers goes to the converter first.
        form->SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        form->SetLevelHold(std::chrono::nanoseconds::zero());  // sweeps at full speed
        messages.clear();
        titles.clear();
        progressAtMessage.clear();
        if (recordMessages) {
            form->SetMessagePresenter([this](const QString& title, const QString& message) {
                messages << message;
                titles << title;
                progressAtMessage << Control<QProgressBar>("ProgressBar1")->value();
            });
        }
    }

    // A window that runs the build's converter on rasters, exposed on the screen.
    void MakeShownRasterForm() {
        MakeForm();
        form->SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) {
            qFatal("the window was not exposed");
        }
    }

    // The grid's cells as they are now.
    std::vector<std::int32_t> Cells() const {
        return {state->ElevationGrid.Cells().begin(), state->ElevationGrid.Cells().end()};
    }

    template <class Widget = QWidget>
    Widget* Control(const char* name) const {
        auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control named %s", name);
        }
        return widget;
    }
    void Click(const char* button) const { Control<QPushButton>(button)->click(); }

    void Open(const QString& path) {
        form->OpenDialog1.AnswerWith([path](const QString&) { return path; });
        Click("ButtonOpenFile");
    }
    void CancelOpen() {
        form->OpenDialog1.AnswerWith([](const QString&) { return std::nullopt; });
        Click("ButtonOpenFile");
    }
    QString WriteFile(const QString& name, const std::string& content) const {
        const QString path = files.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << content;
        return path;
    }

    window::FormSurface& Surface() const { return *Control<window::FormSurface>("Surface"); }
    const QImage& Map() const { return Surface().Map().Image(); }

    // The wheel turned over the map at `at`, by `notches` (up is positive).
    void Wheel(QPoint at, int notches) {
        QWheelEvent wheel(QPointF(at), QPointF(Surface().mapToGlobal(at)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&Surface(), &wheel);
    }

    // A drag with the middle button over the map.
    void MiddleDrag(QPoint from, QPoint to) {
        QTest::mousePress(&Surface(), Qt::MiddleButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(Surface().mapToGlobal(to)),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(&Surface(), &move);
        QTest::mouseRelease(&Surface(), Qt::MiddleButton, {}, to);
    }
    const QImage& Chart() const {
        return Control<window::PaintBox>("PaintBox1")->Picture().Image();
    }
    QString Text(const char* edit) const { return Control<QLineEdit>(edit)->text(); }

    // The picture that the rendering computes for the current state.
    std::function<QRgb(int, int)> RenderedMap() const {
        auto surface =
            std::make_shared<platform::MemoryMapSurface>(data::GridColumns, data::GridRows, 0);
        fakes::RecordingProgressBar progress;
        render::RenderElevation(*state, *surface, progress);
        return
            [surface](int x, int y) { return window::RetainedImage::ToArgb(surface->Pixel(x, y)); };
    }

    std::unique_ptr<data::ElevationState> state;
    std::unique_ptr<window::TForm1> form;
    QStringList messages;
    QStringList titles;            // the title of each message's box
    QList<int> progressAtMessage;  // the progress bar's position as each message came
    QTemporaryDir files;
};

}  // namespace testsupport
