#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>

namespace window {

// The application object. What a handler throws is caught here and shown in a critical
// message box (an empty message for anything that is not a std::exception) once the event
// loop comes round again; the loop goes on meanwhile. SIGTERM and SIGHUP close the windows as
// the window manager would, so the program ends as after a close: a running command ends
// first, a child process goes with the window.
class TApplication final : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    // Runs the event loop until the main window closes; always ends with 0.
    int Run();
    // Replaces the message box (tests).
    void SetExceptionPresenter(std::function<void(const QString&)> present);

  private:
    void CloseOnTerminationSignals();
    void QueueException() noexcept;
    void ShowPendingExceptions();
    void ShowException(const QString& message);

    std::function<void(const QString&)> present_;
    QStringList pending_;
    bool displayQueued_ = false;
    bool showing_ = false;
};

}  // namespace window
