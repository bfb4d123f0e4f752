#pragma once

// Drawing the line of a profile on the map with the left button: a drag draws a straight line
// from the press to the release; with Shift held each click adds a vertex and a double click
// ends the line. A click, or a drag shorter than ShortestDragCells, is no line: the map's
// readout answers it as before, since the tool only watches the surface's events and never
// takes them. The line is drawn over the picture while it is made, and stays drawn with the
// profile it gave, with a marker at the sample the profile window points at.

#include <QObject>
#include <QWidget>
#include <optional>
#include <vector>

#include "origin/Profile.h"

namespace window {

class FormSurface;

// The line and the marker, over the map and under nothing: the mouse goes through it to the
// surface. Its points are map points (cells from the map's top-left corner).
class MapOverlay final : public QWidget {
    Q_OBJECT

  public:
    explicit MapOverlay(FormSurface& surface);

    void SetLine(std::vector<origin::PixelPoint> line);
    void SetMarker(std::optional<origin::PixelPoint> marker);
    const std::vector<origin::PixelPoint>& Line() const { return line_; }
    const std::optional<origin::PixelPoint>& Marker() const { return marker_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void FitToMap();

    std::vector<origin::PixelPoint> line_;
    std::optional<origin::PixelPoint> marker_;
};

class ProfileLineTool final : public QObject {
    Q_OBJECT

  public:
    // A drag shorter than this, in cells, is a click.
    static constexpr double ShortestDragCells = 4;

    explicit ProfileLineTool(FormSurface& surface);

    // Forgets a line being drawn (Escape); a finished line stays drawn.
    void Cancel();
    bool Drawing() const { return drawing_; }
    // Where the profile window points on the map, or nothing.
    void MarkPlace(std::optional<origin::PixelPoint> place);
    // Forgets every line and marker (a new file on the map).
    void Clear();
    // Draws a finished line again where its ground lies now (the view moved).
    void ShowFinished(const std::vector<origin::PixelPoint>& line);

  signals:
    // The line being drawn changed: for its length and azimuth on the status line.
    void Measuring(const std::vector<origin::PixelPoint>& line);
    // A line is drawn whole.
    void Finished(const std::vector<origin::PixelPoint>& line);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    origin::PixelPoint MapPoint(const QPointF& position) const;
    bool Press(const origin::PixelPoint& at, bool shift);
    void Move(const origin::PixelPoint& at, bool leftHeld);
    void Release(const origin::PixelPoint& at);
    void DoubleClick(const origin::PixelPoint& at);
    void Show(std::vector<origin::PixelPoint> line);
    void Finish(std::vector<origin::PixelPoint> line);
    MapOverlay& Overlay();

    FormSurface& surface_;
    MapOverlay* overlay_ = nullptr;                // made with the first line
    std::optional<origin::PixelPoint> pressedAt_;  // a left press that may become a drag
    bool dragging_ = false;
    std::vector<origin::PixelPoint> vertices_;  // clicked with Shift, while a line is made
    bool drawing_ = false;
};

}  // namespace window
