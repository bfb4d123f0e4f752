#include "window/RetainedImage.h"

#include <QPainter>

namespace window {

RetainedImage::RetainedImage(QWidget& owner, QSize size) : owner_(owner) {
    Resize(size);
}

void RetainedImage::Resize(QSize size) {
    image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Erase();
}

void RetainedImage::Flush() {
    if (!dirty_.isEmpty()) {
        owner_.update(dirty_);
        dirty_ = QRect();
    }
}

void RetainedImage::Erase() {
    image_.fill(Qt::transparent);
    dirty_ = QRect();
}

void RetainedImage::Paint(QPainter& painter, const QRect& area) const {
    const QRect shown = area & image_.rect();
    if (!shown.isEmpty()) {
        painter.drawImage(shown.topLeft(), image_, shown);
    }
}

}  // namespace window
