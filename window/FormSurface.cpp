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
    const QPointF device = event->position() * devicePixelRatioF();
    emit MouseMoved(static_cast<int>(std::floor(device.x())),
                    static_cast<int>(std::floor(device.y())));
}

}  // namespace window
