#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <optional>

#include "data/ElevationState.h"
#include "origin/StatusText.h"

class QLabel;

namespace window {

class GridOpening;

// The line under the map: what lies under the pointer, or, with the pointer elsewhere, which
// file is open. A projected raster's longitude and latitude come from the converter child,
// which knows its coordinate system; the line shows the rest at once and adds them when the
// answer comes. One question is out at a time, and only the newest cell is asked for next.
class StatusLine {
  public:
    StatusLine(QLabel& label, const data::ElevationGridCells& grid, GridOpening& opening);

    // The pointer at device pixel (x, y) of the window's surface: over the map, the cell's
    // facts; anywhere else, the file's.
    void ShowPointerAt(int x, int y);
    // The file's facts: its name and, for a raster, its size, coordinate system and warnings.
    void ShowSource();
    // An answer of the child to a question of where a point is.
    void TakePlace(const exchange::Placed& placed);
    // Shows again what it shows, after the grid or the view changed.
    void Refresh();
    // After an Open: no answer to an earlier question is awaited any more.
    void Reset();

  private:
    void ShowCell(QPoint cell);
    void AskForLonLat(const exchange::GroundPoint& point);

    QLabel& label_;
    const data::ElevationGridCells& grid_;
    GridOpening& opening_;
    std::optional<QPoint> cell_;  // the cell shown, while the pointer is over the map
    std::optional<std::pair<exchange::GroundPoint, origin::LonLat>> known_;
    std::optional<exchange::GroundPoint> asked_;   // out, not yet answered
    std::optional<exchange::GroundPoint> wanted_;  // to ask when the answer comes
    QElapsedTimer askedAt_;
};

}  // namespace window
