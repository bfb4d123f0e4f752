#pragma once

#include <QWidget>

#include "platform/WindowOperations.h"
#include "window/RetainedImage.h"

namespace window {

// The histogram panel: a pen that draws one-pixel black lines and opaque text boxes into a
// retained picture, in device pixels (the labels in the scaled font). It fills nothing itself,
// so undrawn parts show the window's background.
class PaintBox final : public QWidget, public platform::ChartSurface {
    Q_OBJECT

  public:
    explicit PaintBox(QWidget* parent = nullptr);

    void MoveTo(int x, int y) override { pen_ = QPoint(x, y); }
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, std::string_view text) override;

    RetainedImage& Picture() { return picture_; }

  signals:
    void MouseDown();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    RetainedImage& Canvas();

    RetainedImage picture_;
    QSize sizedFor_;  // the panel's size when the picture's size was last checked
    QPoint pen_;
};

}  // namespace window
