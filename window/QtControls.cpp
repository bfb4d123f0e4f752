#include "window/QtControls.h"

#include <QCoreApplication>
#include <algorithm>

namespace window {

void ProgressBarControl::SetPosition(int position) {
    constexpr qint64 kFrameMilliseconds = 16;
    // QProgressBar ignores a value outside its range; a track bar's position would clamp.
    const int value = std::clamp(position, bar_.minimum(), bar_.maximum());
    if (sinceRepaint_.elapsed() >= kFrameMilliseconds) {
        bar_.setValue(value);
        sinceRepaint_.restart();
        return;
    }
    // With updates off, setValue cannot repaint; turning them on again asks for a repaint
    // later, when events are handled.
    bar_.setUpdatesEnabled(false);
    bar_.setValue(value);
    bar_.setUpdatesEnabled(true);
}

void TextFieldControl::SetText(std::string_view text) {
    edit_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void EventPumpControl::ProcessMessages() {
    showDrawing_();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace window
