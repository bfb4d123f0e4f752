#include "window/ChildAhead.h"

#include <utility>

namespace window {
namespace {

// The pause before a child is started: the window maps, or the Open's picture is drawn and
// shown, without a second process linking beside them on a shared machine. A person takes
// longer to choose a file.
constexpr int kStartDelayMs = 200;

}  // namespace

ChildAhead::ChildAhead(platform::ProgressBar& progress) : progress_(progress) {
    soon_.setSingleShot(true);
    soon_.setInterval(kStartDelayMs);
    QObject::connect(&soon_, &QTimer::timeout, [this] { Start(); });
}

void ChildAhead::KeepWaiting(const QString& program) {
    if (program != program_) {
        waiting_.reset();
    }
    program_ = program;
    StartSoon();
}

std::shared_ptr<RasterSession> ChildAhead::SessionFor(const QString& program,
                                                      const QString& source) {
    soon_.stop();  // the Open under way starts the next one when it is done (Replenish)
    std::shared_ptr<RasterSession> session = std::move(waiting_);
    if (session && program == program_) {
        session->SetSource(source);
    } else {
        session = std::make_shared<RasterSession>(program, source, progress_);
    }
    if (!program_.isEmpty()) {
        program_ = program;  // the next child runs the program last asked for
    }
    return session;
}

void ChildAhead::Replenish() {
    StartSoon();
}

void ChildAhead::StartSoon() {
    if (program_.isEmpty()) {
        soon_.stop();
        return;
    }
    if (!waiting_) {
        soon_.start();
    }
}

void ChildAhead::Start() {
    if (program_.isEmpty() || waiting_) {
        return;
    }
    waiting_ = std::make_shared<RasterSession>(program_, QString(), progress_);
    waiting_->StartAhead();
}

}  // namespace window
