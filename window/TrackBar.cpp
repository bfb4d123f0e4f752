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

}  // namespace window
