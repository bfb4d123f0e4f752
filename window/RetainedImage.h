#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "platform/Color.h"

namespace window {

// A picture that a widget keeps, so that covering, scrolling or resizing the window never
// loses it. Writes go into the image and grow a dirty rectangle; Flush asks the widget to
// repaint just that part. Pixels never drawn are transparent and show the widget's background.
class RetainedImage {
  public:
    RetainedImage(QWidget& owner, QSize size);

    void SetPixel(int x, int y, platform::Color color) {
        if (!image_.rect().contains(x, y)) {
            return;
        }
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToArgb(color);
        MarkDirty(QRect(x, y, 1, 1));
    }
    void MarkDirty(const QRect& area) { dirty_ |= area & image_.rect(); }
    void Flush();
    // True while something drawn has not yet been handed to the widget for repainting.
    bool HasUnshownChanges() const { return !dirty_.isEmpty(); }
    void Erase();
    // Starts over with a blank picture of another size.
    void Resize(QSize size);
    // Draws the part of the image that `area` (in owner coordinates) shows.
    void Paint(QPainter& painter, const QRect& area) const;

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    static QRgb ToArgb(platform::Color color) {
        return qRgb(platform::RedOf(color), platform::GreenOf(color), platform::BlueOf(color));
    }

  private:
    QWidget& owner_;
    QImage image_;
    QRect dirty_;
};

}  // namespace window
