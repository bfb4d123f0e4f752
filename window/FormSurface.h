#pragma once

#include <QWidget>
#include <optional>

#include "platform/WindowOperations.h"
#include "window/RetainedImage.h"

namespace window {

// The window's own surface, under its controls: the map is drawn on it from the top-left
// corner, one device pixel a cell, and it reports the pointer's moves over it, and, while a
// left button pressed on it is held, wherever the pointer goes. Moves of a press begun on a
// control, which Qt hands on to the surface when the control ignores them, are not reported.
class FormSurface final : public QWidget, public platform::MapSurface {
    Q_OBJECT

  public:
    explicit FormSurface(QWidget* parent = nullptr);

    void SetPixel(int x, int y, platform::Color color) override { map_.SetPixel(x, y, color); }
    void SetBlock(int left, int top, int width, std::span<const platform::Color> rows) override {
        map_.SetBlock(left, top, width, rows);
    }
    void DrawInPlace(int left, int top, int width, int height,
                     const std::function<void(const platform::PixelRows&)>& draw) override {
        map_.DrawInPlace(left, top, width, height, draw);
    }

    RetainedImage& Map() { return map_; }
    // Whether a drag with the middle button moves the picture (and is told when let go).
    void SetMovable(bool movable) { movable_ = movable; }

  signals:
    void MouseMoved(int x, int y);
    // The pointer went where no move is reported: over a control, or out of the window.
    void PointerLeft();
    // The wheel turned over device pixel (x, y) by whole notches, positive away from the user.
    void WheelTurned(int x, int y, int notches);
    // A middle-button drag on a movable picture ended, having moved it by (dx, dy) device
    // pixels.
    void Dragged(int dx, int dy);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The controls on the surface tell it when the pointer enters them: moves over a control
    // do not reach the surface.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint DevicePoint(const QPointF& position) const;

    bool NoControlAt(const QPointF& position) const;
    bool ShouldReportMove(const QMouseEvent& move) const;

    RetainedImage map_;
    Qt::MouseButtons pressedHere_;  // buttons pressed on the surface itself, not on a control
    bool movable_ = false;
    std::optional<QPoint> dragStart_;  // in device pixels, while a middle-button drag lasts
    QPoint dragOffset_;
    int wheelEighths_ = 0;  // a touchpad's part of a notch, until it makes a whole one
};

}  // namespace window
