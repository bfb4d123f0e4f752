/*
 * Draws a profile's line on the map and handles the mouse that draws it. MapOverlay is a child of
 * the surface that the mouse passes through, sized to the grid, and paints a polyline and a marker
 * given in map points. ProfileLineTool filters the surface's mouse events, turns positions into
 * map points and keeps its state in pressedAt_ and dragging_ for a drag, vertices_ for clicked
 * vertices and drawing_ while a line is unfinished. Show paints a line in progress and emits
 * Measuring; Finish paints the whole line and emits Finished. The overlay is made the first time
 * something must be drawn on it.
 */
#include "window/ProfileLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "data/ElevationState.h"
#include "window/FormSurface.h"

namespace window {

MapOverlay::MapOverlay(FormSurface& surface) : QWidget(&surface) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is painted, so the map shows through wherever no line or marker is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
    FitToMap();
    show();
}

// The map's cells are device pixels from the surface's top-left corner.
void MapOverlay::FitToMap() {
    // Cells are device pixels and geometry is in logical pixels: for example, 500 columns at ratio
    // 1.5 give ceil(333.3) = 334 pixels.
    const double ratio = devicePixelRatioF();
    setGeometry(0, 0, static_cast<int>(std::ceil(data::GridColumns / ratio)),
                static_cast<int>(std::ceil(data::GridRows / ratio)));
}

void MapOverlay::SetLine(std::vector<origin::PixelPoint> line) {
    line_ = std::move(line);
    // Fitted again on each line, so that it follows the ratio the window has now.
    FitToMap();
    raise();
    update();
}

void MapOverlay::SetMarker(std::optional<origin::PixelPoint> marker) {
    marker_ = marker;
    update();
}

void MapOverlay::paintEvent(QPaintEvent*) {
    // A single point is no line: with no marker, nothing is painted.
    if (line_.size() < 2 && !marker_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const double ratio = devicePixelRatioF();
    // Map points are device pixels, so they are divided by the ratio for the painter's logical
    // units.
    const auto at = [ratio](const origin::PixelPoint& p) {
        return QPointF(p[0] / ratio, p[1] / ratio);
    };
    if (line_.size() >= 2) {
        QPainterPath path(at(line_[0]));
        for (std::size_t i = 1; i < line_.size(); ++i) {
            path.lineTo(at(line_[i]));
        }
        // Dark under light: seen on any colour of the ramp and on the grey pictures.
        painter.strokePath(path, QPen(Qt::black, 3));
        painter.strokePath(path, QPen(Qt::yellow, 1.5));
    }
    if (marker_) {
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(Qt::red);
        // A radius of 4 logical pixels around the sample.
        painter.drawEllipse(at(*marker_), 4, 4);
    }
}

ProfileLineTool::ProfileLineTool(FormSurface& surface) : QObject(&surface), surface_(surface) {
    surface.installEventFilter(this);
}

MapOverlay& ProfileLineTool::Overlay() {
    if (overlay_ == nullptr) {
        overlay_ = new MapOverlay(surface_);
    }
    return *overlay_;
}

origin::PixelPoint ProfileLineTool::MapPoint(const QPointF& position) const {
    // The inverse of the overlay's division: logical (100.5, 40) at ratio 2 is map point (201,
    // 80).
    const double ratio = surface_.devicePixelRatioF();
    return {position.x() * ratio, position.y() * ratio};
}

namespace {

bool OnMap(const origin::PixelPoint& p) {
    // Half-open: column GridColumns itself lies off the map.
    return p[0] >= 0 && p[1] >= 0 && p[0] < data::GridColumns && p[1] < data::GridRows;
}

double Apart(const origin::PixelPoint& a, const origin::PixelPoint& b) {
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

}  // namespace

bool ProfileLineTool::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &surface_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            break;
        default:
            return false;
    }
    // Only the four mouse event types reach this line, so the cast holds.
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const origin::PixelPoint at = MapPoint(mouse.position());
    // button() names the button that caused the event, and is none for a move; Move is therefore
    // given buttons() instead.
    const bool left = mouse.button() == Qt::LeftButton;
    if (event->type() == QEvent::MouseButtonDblClick && left) {
        DoubleClick(at);
    } else if (event->type() == QEvent::MouseButtonPress && left) {
        Press(at, mouse.modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->type() == QEvent::MouseButtonRelease && left) {
        Release(at);
    } else if (event->type() == QEvent::MouseMove) {
        Move(at, mouse.buttons().testFlag(Qt::LeftButton));
    }
    return false;  // the surface and the readout see every event as before
}

// A press on the map may start a drag; with Shift, or while vertices are being clicked, it adds
// a vertex.
bool ProfileLineTool::Press(const origin::PixelPoint& at, bool shift) {
    if (!OnMap(at)) {
        return false;
    }
    // Once vertices exist, a click without Shift adds one too; a click on the last vertex adds
    // nothing.
    if (shift || !vertices_.empty()) {
        if (vertices_.empty() || vertices_.back() != at) {
            vertices_.push_back(at);
        }
        drawing_ = true;
        Show(vertices_);
        return true;
    }
    // A plain press draws nothing yet: only a move far enough turns it into a drag.
    pressedAt_ = at;
    dragging_ = false;
    return true;
}

void ProfileLineTool::Move(const origin::PixelPoint& at, bool leftHeld) {
    if (!vertices_.empty()) {
        // The clicked vertices and a last point following the pointer.
        std::vector<origin::PixelPoint> line = vertices_;
        line.push_back(at);
        Show(line);
        return;
    }
    if (!pressedAt_ || !leftHeld) {
        return;
    }
    // Once dragging, it stays so: from a press at (10, 10), a move to (13, 13) is 4.24 cells away,
    // which is at least 4.
    dragging_ = dragging_ || Apart(*pressedAt_, at) >= ShortestDragCells;
    if (dragging_) {
        drawing_ = true;
        Show({*pressedAt_, at});
    }
}

void ProfileLineTool::Release(const origin::PixelPoint& at) {
    if (!pressedAt_) {
        return;
    }
    const origin::PixelPoint start = *pressedAt_;
    pressedAt_.reset();
    // The release itself must also lie 4 cells or more from the press, or the drag counts as a
    // click.
    if (dragging_ && Apart(start, at) >= ShortestDragCells) {
        dragging_ = false;
        Finish({start, at});
        return;
    }
    // Back within a click of the press: no line, and the one drawn before stays.
    if (dragging_) {
        dragging_ = false;
        // With drawing_ false, the controller's ViewMoved may draw the shown profile's line again.
        drawing_ = false;
        Show({});
    }
}

void ProfileLineTool::DoubleClick(const origin::PixelPoint& at) {
    if (vertices_.empty()) {
        return;
    }
    // The vertices are taken out and emptied before Finish, so the next press starts a new line.
    std::vector<origin::PixelPoint> line = std::move(vertices_);
    vertices_.clear();
    // The double click's own point ends the line; one vertex with a double click on that same
    // point is a single point, and is cancelled.
    if (OnMap(at) && line.back() != at) {
        line.push_back(at);
    }
    if (line.size() < 2) {
        Cancel();
        return;
    }
    Finish(std::move(line));
}

void ProfileLineTool::Show(std::vector<origin::PixelPoint> line) {
    Overlay().SetLine(line);
    // Measuring needs at least two points for a length.
    if (line.size() >= 2) {
        emit Measuring(line);
    }
}

void ProfileLineTool::Finish(std::vector<origin::PixelPoint> line) {
    drawing_ = false;
    Overlay().SetLine(line);
    emit Finished(line);
}

void ProfileLineTool::Cancel() {
    // The overlay is emptied only when a line was in progress, so a finished line stays drawn.
    const bool wasDrawing = drawing_ || pressedAt_ || !vertices_.empty();
    pressedAt_.reset();
    dragging_ = false;
    vertices_.clear();
    drawing_ = false;
    if (wasDrawing && overlay_ != nullptr) {
        overlay_->SetLine({});
    }
}

void ProfileLineTool::MarkPlace(std::optional<origin::PixelPoint> place) {
    // Removing a marker never makes the overlay.
    if (place || overlay_ != nullptr) {
        Overlay().SetMarker(place);
    }
}

void ProfileLineTool::Clear() {
    Cancel();
    // Cancel leaves a finished line drawn; Clear removes it and the marker too.
    if (overlay_ != nullptr) {
        overlay_->SetLine({});
        overlay_->SetMarker(std::nullopt);
    }
}

void ProfileLineTool::ShowFinished(const std::vector<origin::PixelPoint>& line) {
    Overlay().SetLine(line);
}

}  // namespace window
