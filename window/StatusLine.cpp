#include "window/StatusLine.h"

#include "window/ElidedLabel.h"
#include "window/GridOpening.h"
#include "window/MessageBox.h"

namespace window {
namespace {

std::optional<origin::LonLat> LonLatOf(const exchange::Placed& placed) {
    if (!placed.lonLat) {
        return std::nullopt;
    }
    return origin::LonLat{(*placed.lonLat)[0], (*placed.lonLat)[1]};
}

}  // namespace

StatusLine::StatusLine(ElidedLabel& label, const data::ElevationGridCells& grid, MapPlaces& places)
    : label_(label), grid_(grid), places_(places) {}

void StatusLine::ShowPointerAt(int x, int y) {
    if (x < 0 || y < 0 || x >= data::GridColumns || y >= data::GridRows) {
        ShowSource();
        return;
    }
    ShowCell(QPoint(x, y));
}

void StatusLine::ShowCell(QPoint cell) {
    cell_ = cell;
    const origin::GridOrigin& origin = places_.Origin();
    std::optional<origin::LonLat> lonLat;
    if (origin::AsksForLonLat(origin)) {
        const auto centre = origin::CellCentre(origin, cell.x(), cell.y());
        if (known_ && centre && known_->first == *centre) {
            lonLat = known_->second;  // none, when the child has none for it
        } else if (centre) {
            AskForLonLat(*centre);
        }
    }
    std::string text = origin::CellStatus(origin, grid_, cell.x(), cell.y(), lonLat);
    if (addition_) {
        text += addition_(cell.x(), cell.y());
    }
    Show(text);
}

void StatusLine::ShowSource() {
    cell_.reset();
    const std::string& source = places_.Origin().source;
    if (source.empty()) {
        Show({});
        return;
    }
    std::string text = source.substr(source.rfind('/') + 1);  // npos + 1: from the start
    if (const std::string facts = origin::RasterStatus(places_.Origin()); !facts.empty()) {
        text += "   " + facts;
    }
    Show(text);
}

void StatusLine::Show(std::string_view text) {
    label_.SetWholeText(PrintableText(text));
}

void StatusLine::AskForLonLat(const exchange::GroundPoint& point) {
    if (!asked_) {
        asked_ = places_.RequestPlace(point) ? std::optional(point) : std::nullopt;
    }
}

void StatusLine::TakePlace(const PlaceAnswer& answer) {
    const exchange::Placed& placed = answer.placed;
    if (!answer.lost) {
        known_ = {placed.point, LonLatOf(placed)};
    }
    if (asked_ == placed.point) {
        asked_.reset();
    }
    if (cell_) {  // the cell under the pointer now, asked for unless just answered
        ShowCell(*cell_);
    }
}

void StatusLine::Refresh() {
    if (cell_) {
        ShowCell(*cell_);
    } else {
        ShowSource();
    }
}

void StatusLine::Reset() {
    known_.reset();
    asked_.reset();
}

}  // namespace window
