#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "data/ElevationState.h"
#include "origin/StatusText.h"
#include "window/GridOpening.h"

namespace window {

class ElidedLabel;

// The line under the map: what lies under the pointer, or, with the pointer elsewhere, which
// file is open. A projected raster's longitude and latitude come from the converter child,
// which knows its coordinate system; the line shows the rest at once and adds them when the
// answer comes. One question is out at a time: when its answer comes, the cell then under the
// pointer is asked for, so the cells passed over meanwhile never are. The last answer is kept,
// a point without a place included, so that no point is asked twice in a row. What the raster
// says of itself (a coordinate system's name, a unit, a warning) is shown escaped as file names
// are, and the line keeps the window's width: a long one is cut in its middle. The elevation is
// the raster pixel's own, asked of the child the same way, one question out at a time. While a
// view's first picture stands (MapPlaces::CellsPending), the line tells the file, not a cell.
class StatusLine {
  public:
    StatusLine(ElidedLabel& label, MapPlaces& places);

    // The pointer at device pixel (x, y) of the window's surface: over the map, the cell's
    // facts; anywhere else, the file's.
    void ShowPointerAt(int x, int y);
    // The file's facts: its name and, for a raster, its size, coordinate system and warnings.
    void ShowSource();
    // The answer to a question of where a point is: the child's, or a lost one.
    void TakePlace(const PlaceAnswer& answer);
    // The answer to a question of a pixel's elevation: the child's, or a lost one.
    void TakePixel(const PixelAnswer& answer);
    // Hands `take` the line of `cell`, as shown, once nothing it tells is still to come (at
    // once when nothing is), wherever the pointer is meanwhile. A later call replaces it.
    void WhenComplete(QPoint cell, std::function<void(const QString&)> take);
    // Shows again what it shows, after the grid or the view changed.
    void Refresh();
    // The cell under the pointer, while it is over the map.
    std::optional<QPoint> Cell() const { return cell_; }
    // After an Open: nothing asked or answered before counts any more.
    void Reset();
    // More to say of cell (x, y) after its facts (the slope); empty for nothing.
    void SetCellAddition(std::function<std::string(int x, int y)> addition) {
        addition_ = std::move(addition);
    }

  private:
    void ShowCell(QPoint cell);
    struct Gathered {
        std::string text;
        bool complete;
    };
    Gathered Gather(QPoint cell);
    std::string SourceText() const;
    void AskForLonLat(const exchange::GroundPoint& point);
    void Show(std::string_view text);
    void HandOverWhenComplete();

    ElidedLabel& label_;
    MapPlaces& places_;
    std::optional<QPoint> cell_;  // the cell shown, while the pointer is over the map
    // The last point answered, and its place when it has one.
    std::optional<std::pair<exchange::GroundPoint, std::optional<origin::LonLat>>> known_;
    std::optional<exchange::GroundPoint> asked_;  // out, not yet answered
    std::function<std::string(int, int)> addition_;
    // The same for the elevation of a pixel.
    std::optional<std::pair<exchange::RasterPixel, origin::PixelElevation>> knownPixel_;
    std::optional<exchange::RasterPixel> pixelAsked_;
    struct Pending {
        QPoint cell;
        std::function<void(const QString&)> take;
    };
    std::optional<Pending> pending_;  // a line to hand over once complete
};

}  // namespace window
