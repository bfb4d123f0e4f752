#include "window/QtControls.h"

#include <QCoreApplication>
#include <algorithm>

namespace window {

void ProgressBarControl::SetPosition(int position) {
    // QProgressBar ignores a value outside its range; a track bar's position would clamp.
    bar_.setValue(std::clamp(position, bar_.minimum(), bar_.maximum()));
}

void TextFieldControl::SetText(std::string_view text) {
    edit_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void EventPumpControl::ProcessMessages() {
    showDrawing_();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace window
