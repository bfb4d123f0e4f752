/*
 * Keeps a widget's picture in device pixels as a premultiplied ARGB image that survives between
 * paints. Blocks, in-place drawing, row runs and text are written straight into it, and each write
 * widens a dirty rectangle. Flush turns that rectangle into widget units, divided by Scale(), and
 * asks the owner to repaint it. Paint then copies just the image part under the asked area, so
 * writes show only after a Flush and the following paint.
 */
#include "window/RetainedImage.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace window {

RetainedImage::RetainedImage(QWidget& owner, QSize deviceSize) : owner_(owner) {
    Resize(deviceSize);
}

void RetainedImage::Resize(QSize deviceSize) {
    image_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    Erase();
}

void RetainedImage::SetBlock(int left, int top, int width, std::span<const platform::Color> rows) {
    // The height is the whole rows that fit, and a remainder is dropped: 14 colours at width 4
    // give height 3.
    const int height = static_cast<int>(rows.size()) / width;
    const QRect block(left, top, width, height);
    // A block reaching past the picture goes pixel by pixel through SetPixel instead of the fast
    // row copy.
    if (!image_.rect().contains(block)) {
        for (int i = 0; i < width * height; ++i) {
            SetPixel(left + i % width, top + i / width, rows[static_cast<std::size_t>(i)]);
        }
        return;
    }
    // One detach check for the block (scanLine checks on every call; that showed in profiles).
    uchar* line = image_.scanLine(top);
    const qsizetype stride = image_.bytesPerLine();
    const platform::Color* source = rows.data();
    for (int y = 0; y < height; ++y, source += width, line += stride) {
        // Each colour is converted with ToArgb into the row, starting at column left.
        std::transform(source, source + width, reinterpret_cast<QRgb*>(line) + left, ToArgb);
    }
    MarkDirty(block);
}

void RetainedImage::DrawInPlace(int left, int top, int width, int height,
                                const std::function<void(const platform::PixelRows&)>& draw) {
    const QRect block(left, top, width, height);
    // Outside the picture, drawing goes into a scratch buffer stored as is, and SetBlock then
    // converts and places it.
    if (!image_.rect().contains(block)) {
        std::vector<platform::Color> colours(static_cast<std::size_t>(width) *
                                             static_cast<std::size_t>(height));
        draw(platform::PixelRows{colours.data(), width, platform::StoreAsIs});
        SetBlock(left, top, width, colours);
        return;
    }
    // bits() detaches once; the rows are then the picture's own.
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    // The stride is counted in pixels, not bytes, as the draw callback indexes whole pixels.
    const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* first = reinterpret_cast<std::uint32_t*>(image_.bits()) + top * stride + left;
    draw(platform::PixelRows{first, stride, ToArgb});
    MarkDirty(block);
}

void RetainedImage::SetRow(int y, int left, int right, platform::Color color) {
    // right is exclusive: left 2 and right 5 fill x 2 to 4, which is why the fill ends at
    // run.right() + 1.
    const QRect run = QRect(left, y, right - left, 1) & image_.rect();
    if (run.isEmpty()) {
        return;
    }
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + run.left(), row + run.right() + 1, ToArgb(color));
    MarkDirty(run);
}

void RetainedImage::WriteText(int x, int y, const QString& text, const QColor& textColor,
                              const QColor& boxColor) {
    const qreal scale = Scale();
    image_.setDevicePixelRatio(scale);  // the painter works in scaled units from here
    const QFontMetricsF metrics(owner_.font(), &image_);
    const QRectF box(x / scale, y / scale, metrics.horizontalAdvance(text), metrics.height());
    {
        QPainter painter(&image_);
        painter.setFont(owner_.font());
        painter.fillRect(box, boxColor);
        painter.setPen(textColor);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    // Set back so the other writes keep addressing device pixels.
    image_.setDevicePixelRatio(1);
    // The box is in scaled units; it is scaled back to mark device pixels.
    MarkDirty(QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect());
}

void RetainedImage::Flush() {
    if (dirty_.isEmpty()) {
        return;
    }
    const qreal scale = Scale();
    // One unit more on each side: at a fractional position the scaled rectangle would leave
    // the edge pixels out of the repaint.
    owner_.update(QRectF(dirty_.topLeft() / scale, dirty_.size() / scale)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1));
    dirty_ = QRect();
}

void RetainedImage::Erase() {
    image_.fill(Qt::transparent);
    // All of it is dirty, so the next Flush repaints the whole widget.
    dirty_ = image_.rect();
}

void RetainedImage::Paint(QPainter& painter, const QRect& area) const {
    const qreal scale = Scale();
    // The area is in widget units: at scale 2, area (10,10,5,5) reads image pixels (20,20,10,10),
    // clipped to the picture.
    const QRect shown =
        QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect() &
        image_.rect();
    if (!shown.isEmpty()) {
        painter.drawImage(QRectF(QPointF(shown.topLeft()) / scale, QSizeF(shown.size()) / scale),
                          image_, shown);
    }
}

}  // namespace window
