#include "window/TrackBar.h"

namespace window {

// What QSlider emits: setValue to the same value, nothing; to a new value, valueChanged (also
// when the user moves it, right after actionTriggered); a press and release on the thumb,
// sliderPressed and sliderReleased only; a step that the range stops, actionTriggered alone.
TrackBar::TrackBar(QWidget* parent) : QSlider(parent) {
    connect(this, &QSlider::valueChanged, this, &TrackBar::Change);
    connect(this, &QSlider::actionTriggered, this, &TrackBar::OnActionTriggered);
    connect(this, &QSlider::sliderReleased, this, &TrackBar::Change);
}

void TrackBar::OnActionTriggered(int action) {
    // The action has already moved sliderPosition; value() follows right after this signal
    // and emits valueChanged if it moves. When it will not move, notify here instead, once.
    if (action != QAbstractSlider::SliderNoAction && sliderPosition() == value()) {
        emit Change();
    }
}

// A press beside the thumb steps once, running the change handler, and only then starts the
// slider's auto-repeat. A handler that processes pending events (the elevation slider's does)
// handles the release inside the press, before the repeat exists to be stopped, and the bar
// would then step on by itself. So the repeat is stopped here once the press returns.
void TrackBar::mousePressEvent(QMouseEvent* event) {
    pressing_ = true;
    releasedWhilePressing_ = false;
    QSlider::mousePressEvent(event);
    pressing_ = false;
    if (releasedWhilePressing_) {
        setRepeatAction(SliderNoAction);
    }
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (pressing_) {
        releasedWhilePressing_ = true;
    }
    QSlider::mouseReleaseEvent(event);
}

}  // namespace window
