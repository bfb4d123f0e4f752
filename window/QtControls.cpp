/*
 * Adapts Qt widgets to the platform's progress bar, text field and event pump interfaces, keeping
 * the progress bar's position clamped to its range and handing it to the bar at most once per
 * frame.
 */
#include "window/QtControls.h"

#include <QCoreApplication>
#include <algorithm>

namespace window {

void ProgressBarControl::SetMax(int max) {
    bar_.setMaximum(max);
    // A smaller maximum pulls the held position back into range, and it is shown at once.
    position_ = std::clamp(position_, bar_.minimum(), bar_.maximum());
    Show();
}

void ProgressBarControl::SetPosition(int position) {
    constexpr qint64 kFrameMilliseconds = 16;
    // QProgressBar ignores a value outside its range; a track bar's position would clamp.
    position_ = std::clamp(position, bar_.minimum(), bar_.maximum());
    // A position that comes within 16 ms of the last show stays in position_ until a later call or
    // Show hands it over.
    if (sinceShown_.elapsed() >= kFrameMilliseconds) {
        Show();
    }
}

void ProgressBarControl::Show() {
    if (bar_.value() != position_) {
        bar_.setValue(position_);
    }
    sinceShown_.restart();
}

void TextFieldControl::SetText(std::string_view text) {
    edit_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void EventPumpControl::ProcessMessages() {
    showDrawing_();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace window
