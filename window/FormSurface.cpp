#include "window/FormSurface.h"

#include <QMouseEvent>
#include <QPainter>

#include "data/ElevationState.h"

namespace window {

FormSurface::FormSurface(QWidget* parent)
    : QWidget(parent), map_(*this, QSize(data::GridColumns, data::GridRows)) {
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void FormSurface::SetColumn(int x, int top, std::span<const platform::Color> colors) {
    QImage& image = map_.Image();
    if (x < 0 || x >= image.width() || top < 0 ||
        top + static_cast<int>(colors.size()) > image.height()) {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            map_.SetPixel(x, top + static_cast<int>(i), colors[i]);
        }
        return;
    }
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(top)) + x;
    for (const platform::Color color : colors) {
        *pixel = RetainedImage::ToArgb(color);
        pixel += stride;
    }
    map_.MarkDirty(QRect(x, top, 1, static_cast<int>(colors.size())));
}

void FormSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    map_.Paint(painter, event->rect());
}

void FormSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseMoved(at.x(), at.y());
}

}  // namespace window
