#include "window/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

namespace window {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent), picture_(*this, QSize(0, 0)) {}

// The panel's size is fixed by the layout, but a hidden widget gets no resize event, so the
// picture takes the panel's size in device pixels when it is first drawn on, and again when
// the panel's size or its screen has changed. Asking the screen's scale costs more than
// drawing a bar, and a chart draws data::ChartElevations of them, so it is asked only then.
RetainedImage& PaintBox::Canvas() {
    if (size() != sizedFor_) {
        const QSize deviceSize = (QSizeF(size()) * devicePixelRatioF()).toSize();
        if (picture_.Image().size() != deviceSize) {
            picture_.Resize(deviceSize);
        }
        sizedFor_ = size();
    }
    return picture_;
}

bool PaintBox::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        sizedFor_ = QSize();  // the new screen may have another scale
    }
    return QWidget::event(event);
}

// Bresenham from the pen to (x, y), the end point left out, clipped by the picture.
void PaintBox::LineTo(int x, int y) {
    if (y == pen_.y()) {  // the chart's bars: a run of one row, written at once
        if (x != pen_.x()) {
            Canvas().SetRow(y, std::min(pen_.x(), x + 1), std::max(pen_.x(), x - 1) + 1,
                            platform::Black);
        }
        pen_ = QPoint(x, y);
        return;
    }
    const int dx = std::abs(x - pen_.x());
    const int dy = -std::abs(y - pen_.y());
    const int stepX = pen_.x() < x ? 1 : -1;
    const int stepY = pen_.y() < y ? 1 : -1;
    int error = dx + dy;
    RetainedImage& canvas = Canvas();
    for (QPoint at = pen_; at != QPoint(x, y);) {
        canvas.SetPixel(at.x(), at.y(), platform::Black);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.rx() += stepX;
        }
        if (twice <= dx) {
            error += dx;
            at.ry() += stepY;
        }
    }
    pen_ = QPoint(x, y);
}

void PaintBox::TextOut(int x, int y, std::string_view text) {
    Canvas().WriteText(x, y, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                       palette().color(QPalette::WindowText), Qt::white);
}

void PaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    picture_.Paint(painter, event->rect());
}

void PaintBox::mousePressEvent(QMouseEvent*) {
    emit MouseDown();
}

}  // namespace window
