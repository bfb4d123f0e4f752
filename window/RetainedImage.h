#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <span>

#include "platform/Color.h"
#include "platform/PixelRows.h"

namespace window {

// A picture that a widget keeps, so that covering, scrolling or resizing the window never
// loses it. It is addressed in device pixels: at a screen scale of 2 a pixel of the picture is
// still one pixel of the screen, while the widget around it is laid out in scaled units.
// Every write goes through here and grows a dirty rectangle; Flush asks the widget to repaint
// just that part. Pixels never drawn are transparent and show the widget's background.
class RetainedImage {
  public:
    RetainedImage(QWidget& owner, QSize deviceSize);

    void SetPixel(int x, int y, platform::Color color) {
        if (!image_.rect().contains(x, y)) {
            return;
        }
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToArgb(color);
        MarkDirty(QRect(x, y, 1, 1));
    }
    // Sets the rectangle `width` pixels wide at (left, top) to the colours, given row after row;
    // what falls outside is clipped.
    void SetBlock(int left, int top, int width, std::span<const platform::Color> rows);
    // Hands `draw` the picture's own pixels of the rectangle, to be written whole, and marks
    // them changed. A rectangle not wholly inside goes through a block of colours, clipped.
    void DrawInPlace(int left, int top, int width, int height,
                     const std::function<void(const platform::PixelRows&)>& draw);
    // Sets the pixels (left, y) up to (right - 1, y) to the colour; what falls outside is clipped.
    void SetRow(int y, int left, int right, platform::Color color);
    // Writes `text` in the owner's font, which the screen scale enlarges, with its top-left
    // corner at device pixel (x, y), on an opaque box of `boxColor`.
    void WriteText(int x, int y, const QString& text, const QColor& textColor,
                   const QColor& boxColor);

    void Flush();
    // True while something drawn has not yet been handed to the widget for repainting.
    bool HasUnshownChanges() const { return !dirty_.isEmpty(); }
    // Makes the whole picture transparent again; the next Flush shows the bare background.
    void Erase();
    // Starts over with a blank picture of another size, in device pixels.
    void Resize(QSize deviceSize);
    // Draws the part of the picture that `area` (in the owner's scaled units) shows.
    void Paint(QPainter& painter, const QRect& area) const;

    const QImage& Image() const { return image_; }

    // Background leaves the pixel transparent: the widget's own background shows through.
    static QRgb ToArgb(platform::Color color) {
        return color == platform::Background
                   ? QRgb{0}
                   : qRgb(platform::RedOf(color), platform::GreenOf(color),
                          platform::BlueOf(color));
    }

  private:
    void MarkDirty(const QRect& area) { dirty_ |= area & image_.rect(); }
    qreal Scale() const { return owner_.devicePixelRatioF(); }

    QWidget& owner_;
    QImage image_;
    QRect dirty_;
};

}  // namespace window
