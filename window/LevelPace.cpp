#include "window/LevelPace.h"

#include <QEventLoop>
#include <QTimer>

namespace window {

LevelPace::LevelPace(std::chrono::nanoseconds hold, Clock now, Wait wait)
    : hold_(hold), now_(std::move(now)), wait_(std::move(wait)) {}

// Waits until the hold has passed, however often the wait returns early.
void LevelPace::HoldLevel() {
    if (hold_ <= std::chrono::nanoseconds::zero()) {
        return;
    }
    const auto until = now_() + hold_;
    for (auto left = until - now_(); left > std::chrono::nanoseconds::zero();
         left = until - now_()) {
        wait_(left);
    }
}

// An event loop of its own, ended by a precise timer: it sleeps between events rather than
// spinning, and a handler that runs meanwhile sees the sweep exactly where it stands.
void LevelPace::WaitHandlingEvents(std::chrono::nanoseconds time) {
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(time));
    loop.exec();
}

}  // namespace window
