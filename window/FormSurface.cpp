#include "window/FormSurface.h"

#include <QChildEvent>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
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
    if (dragStart_) {
        // The picture follows the drag until the view itself moves.
        painter.translate(QPointF(dragOffset_) / devicePixelRatioF());
        map_.Paint(painter, rect());
        return;
    }
    map_.Paint(painter, event->rect());
}

QPoint FormSurface::DevicePoint(const QPointF& position) const {
    const QPointF device = position * devicePixelRatioF();
    return {static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y()))};
}

// The map is in device pixels, so the pointer is too: at a screen scale of 2 the position
// (245.5, 281) is the device pixel (491, 562). Rounded down, so that positions left of or above
// the window stay negative.
void FormSurface::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_ && event->buttons().testFlag(Qt::MiddleButton)) {
        dragOffset_ = DevicePoint(event->position()) - *dragStart_;
        update();
    }
    if (!ShouldReportMove(*event)) {
        emit PointerLeft();
        return;
    }
    const QPoint device = DevicePoint(event->position());
    emit MouseMoved(device.x(), device.y());
}

void FormSurface::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
}

bool FormSurface::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && pressedHere_ == Qt::NoButton) {
        emit PointerLeft();
    }
    return QWidget::eventFilter(watched, event);
}

void FormSurface::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (pressedHere_ == Qt::NoButton) {
        emit PointerLeft();
    }
}

// Notches of 120 eighths of a degree; a touchpad's smaller turns add up to whole ones.
void FormSurface::wheelEvent(QWheelEvent* event) {
    wheelEighths_ += event->angleDelta().y();
    const int notches = wheelEighths_ / 120;
    wheelEighths_ -= notches * 120;
    if (notches != 0) {
        const QPoint device = DevicePoint(event->position());
        emit WheelTurned(device.x(), device.y(), notches);
    }
    event->accept();
}

// A press on a control that ignores it (a label) reaches the surface too: it counts only where
// no control stands.
void FormSurface::mousePressEvent(QMouseEvent* event) {
    if (NoControlAt(event->position())) {
        pressedHere_ |= event->button();
        if (event->button() == Qt::MiddleButton && movable_) {
            dragStart_ = DevicePoint(event->position());
            dragOffset_ = QPoint();
        }
    }
    QWidget::mousePressEvent(event);
}

void FormSurface::mouseReleaseEvent(QMouseEvent* event) {
    pressedHere_ &= ~Qt::MouseButtons(event->button());
    if (event->button() == Qt::MiddleButton && dragStart_) {
        const QPoint moved = DevicePoint(event->position()) - *dragStart_;
        dragStart_.reset();
        update();
        if (!moved.isNull()) {
            emit Dragged(moved.x(), moved.y());
        }
    }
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
