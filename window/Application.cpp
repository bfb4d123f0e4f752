#include "window/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include <QProxyStyle>
#include <QStyleFactory>
#include <cstdio>
#include <exception>

#include "window/MessageBox.h"

namespace window {

namespace {

// Fusion, with track bars' habits: a thumb 10 pixels across the track (a track bar's "thumb
// length" is its size across; along the track Fusion draws what suits that), and only the left
// button works a slider, a click beside the thumb paging (Fusion jumps to a middle click). The
// screen scale enlarges the thumb with everything else.
class ViewerStyle final : public QProxyStyle {
  public:
    ViewerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        constexpr int kThumbAcross = 10;
        if (metric == PM_SliderThickness) {
            return kThumbAcross;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) {
            return Qt::NoButton;
        }
        if (hint == SH_Slider_PageSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The message of whatever was thrown; empty for anything that is not a std::exception. Called
// inside a catch block, where the exception is rethrown to be told apart.
QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

// The last resort when not even a message box can be built.
void WriteToStandardError(const QString& message) noexcept {
    std::fprintf(stderr, "Unhandled exception: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kelmo"));
    setStyle(new ViewerStyle);
    CloseOnTerminationSignals();
}

namespace {

// The write end of the pipe that carries a termination signal into the event loop: a signal
// handler may do no more than write a byte.
int signalPipe[2] = {-1, -1};

void TellEventLoop(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

}  // namespace

void TApplication::CloseOnTerminationSignals() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // the default action, an immediate end, stays
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        unsigned char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1) {
        }
        closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = TellEventLoop;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QueueException();
    }
    return false;
}

int TApplication::Run() {
    try {
        exec();
    } catch (...) {
        pending_.append(CurrentExceptionMessage());
    }
    ShowPendingExceptions();  // the loop has ended: whatever is left is shown now
    return 0;
}

void TApplication::SetExceptionPresenter(std::function<void(const QString&)> present) {
    present_ = std::move(present);
}

// The exception may have left a widget half built (Qt's own code is not exception safe), so
// nothing is shown from inside the catch: the message waits until the event loop comes round
// again, away from the code that threw.
void TApplication::QueueException() noexcept {
    QString message;
    try {
        message = CurrentExceptionMessage();
        pending_.append(message);
        if (!displayQueued_) {
            QMetaObject::invokeMethod(this, &TApplication::ShowPendingExceptions,
                                      Qt::QueuedConnection);
            displayQueued_ = true;
        }
    } catch (...) {
        WriteToStandardError(message);
    }
}

// One box at a time: an exception thrown while a box is open (its own event loop runs other
// handlers) is shown after it is closed.
void TApplication::ShowPendingExceptions() {
    displayQueued_ = false;
    if (showing_) {
        return;
    }
    showing_ = true;
    while (!pending_.isEmpty()) {
        const QString message = pending_.takeFirst();
        try {
            ShowException(message);
        } catch (...) {
            WriteToStandardError(message);
        }
    }
    showing_ = false;
}

// Parentless: the window that was active when the exception came may be the one it broke.
void TApplication::ShowException(const QString& message) {
    if (present_) {
        present_(message);
        return;
    }
    ShowPlainMessage(nullptr, QMessageBox::Critical, applicationName(), message);
}

}  // namespace window
