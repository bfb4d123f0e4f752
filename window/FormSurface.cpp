#include "window/FormSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "data/ElevationState.h"

namespace window {

FormSurface::FormSurface(QWidget* parent)
    : QWidget(parent), map_(*this, QSize(data::GridColumns, data::GridRows)) {
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void FormSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    map_.Paint(painter, event->rect());
}

// The map is in device pixels, so the pointer is too: at a screen scale of 2 the position
// (245.5, 281) is the device pixel (491, 562). Rounded down, so that positions left of or above
// the window stay negative.
void FormSurface::mouseMoveEvent(QMouseEvent* event) {
    if (!ShouldReportMove(*event)) {
        return;
    }
    const QPointF device = event->position() * devicePixelRatioF();
    emit MouseMoved(static_cast<int>(std::floor(device.x())),
                    static_cast<int>(std::floor(device.y())));
}

// A press on a control that ignores it (a label) reaches the surface too: it counts only where
// no control stands.
void FormSurface::mousePressEvent(QMouseEvent* event) {
    if (NoControlAt(event->position())) {
        pressedHere_ |= event->button();
    }
    QWidget::mousePressEvent(event);
}

void FormSurface::mouseReleaseEvent(QMouseEvent* event) {
    pressedHere_ &= ~Qt::MouseButtons(event->button());
    QWidget::mouseReleaseEvent(event);
}

// Not on a control. Beyond the surface's edge there is no control either: such points count,
// and the readout itself ignores those beyond the map.
bool FormSurface::NoControlAt(const QPointF& position) const {
    return childAt(position.toPoint()) == nullptr;
}

// With no button held, the moves over the surface; with a left button pressed on the surface,
// every move; with another button pressed on it, the moves over it. A press begun on a control
// (a button, the chart, a label) reports nothing until it is let go. Only buttons still held
// count: a release that went elsewhere (to a context menu) leaves no trace.
bool FormSurface::ShouldReportMove(const QMouseEvent& move) const {
    if (move.buttons() == Qt::NoButton) {
        return NoControlAt(move.position());
    }
    const Qt::MouseButtons heldFromHere = pressedHere_ & move.buttons();
    if (heldFromHere.testFlag(Qt::LeftButton)) {
        return true;
    }
    return heldFromHere != Qt::NoButton && NoControlAt(move.position());
}

}  // namespace window
