#include "window/TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>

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
    if (event->button() != Qt::LeftButton) {
        event->accept();  // only the left button works a track bar
        return;
    }
    pressing_ = true;
    releasedWhilePressing_ = false;
    pagePressed_ = false;
    QMouseEvent onTrack = OntoTrack(*event);
    QSlider::mousePressEvent(&onTrack);
    pressing_ = false;
    // Beside the thumb (the thumb itself is down while dragged, and tells its own release).
    pagePressed_ = !isSliderDown();
    if (releasedWhilePressing_) {
        setRepeatAction(SliderNoAction);
        ReleasedAfterPage();
    }
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (pressing_) {
        releasedWhilePressing_ = true;
    }
    QSlider::mouseReleaseEvent(event);
    if (!pressing_) {
        ReleasedAfterPage();
    }
}

// A track bar pages for a click anywhere beside the thumb, across its whole width; the style
// takes only the few pixels of its groove. The press is moved across the track onto the
// thumb's centre line, keeping its place along the track.
QMouseEvent TrackBar::OntoTrack(const QMouseEvent& event) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect thumb =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPointF at = event.position();
    if (orientation() == Qt::Horizontal) {
        at.setY(thumb.center().y());
    } else {
        at.setX(thumb.center().x());
    }
    return QMouseEvent(event.type(), at, mapToGlobal(at), event.button(), event.buttons(),
                       event.modifiers(), event.pointingDevice());
}

// Letting go after a click beside the thumb notifies once more, as letting go of the thumb
// does. A release that came inside the press is told once the press has returned.
void TrackBar::ReleasedAfterPage() {
    if (pagePressed_) {
        pagePressed_ = false;
        emit Change();
    }
}

// Letting go of a key that moved the bar notifies once more; held keys repeat their presses,
// and only the last release counts.
void TrackBar::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    if (!event->isAutoRepeat() && IsStepKey(event->key())) {
        emit Change();
    }
}

bool TrackBar::IsStepKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

}  // namespace window
