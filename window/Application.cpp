#include "window/Application.h"

#include <QMessageBox>
#include <QStyleFactory>
#include <exception>

namespace window {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kelmo"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

int TApplication::Run() {
    try {
        exec();
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}

void TApplication::SetExceptionPresenter(std::function<void(const QString&)> present) {
    present_ = std::move(present);
}

void TApplication::ShowException(const QString& message) {
    if (present_) {
        present_(message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

}  // namespace window
