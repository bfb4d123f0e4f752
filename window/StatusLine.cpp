/*
 * Builds the map's status line text: the facts of the cell under the pointer, or the open file's
 * name and raster facts while the pointer is off the map. Gather assembles a cell's text from the
 * last cached place and pixel answers. Where one is missing, it sends a question through
 * MapPlaces, with at most one place question and one pixel question out at a time. TakePlace and
 * TakePixel store each answer, clear the matching question and show the current cell again, which
 * may send the next question. They then try to hand a waiting WhenComplete line over. Reset drops
 * every cached and outstanding answer.
 */
#include "window/StatusLine.h"

#include "window/ElidedLabel.h"
#include "window/GridOpening.h"
#include "window/MessageBox.h"

namespace window {
namespace {

// Returns none when the answer carries no place, so a point without one is still cached as
// answered.
std::optional<origin::LonLat> LonLatOf(const exchange::Placed& placed) {
    if (!placed.lonLat) {
        return std::nullopt;
    }
    return origin::LonLat{(*placed.lonLat)[0], (*placed.lonLat)[1]};
}

}  // namespace

StatusLine::StatusLine(ElidedLabel& label, MapPlaces& places) : label_(label), places_(places) {}

void StatusLine::ShowPointerAt(int x, int y) {
    // x equal to GridColumns already lies off the map; a negative coordinate does too.
    if (x < 0 || y < 0 || x >= data::GridColumns || y >= data::GridRows) {
        ShowSource();
        return;
    }
    ShowCell(QPoint(x, y));
}

void StatusLine::ShowCell(QPoint cell) {
    cell_ = cell;
    if (places_.CellsPending()) {  // the cell's facts wait for the cells; the file's stand
        Show(SourceText());
        return;
    }
    Show(Gather(cell).text);
    HandOverWhenComplete();
}

// What the line says of `cell`, from what is known; what is not is asked for, unless a
// question is out already. Complete when nothing of it is still to come: each part known, or
// nothing out (no child to ask).
StatusLine::Gathered StatusLine::Gather(QPoint cell) {
    const origin::GridOrigin& origin = places_.Origin();
    std::optional<origin::LonLat> lonLat;
    bool known = true;
    if (origin::AsksForLonLat(origin)) {
        const auto centre = origin::CellCentre(origin, cell.x(), cell.y());
        // A cached place is reused only for the very same centre point; any other point is asked
        // for and leaves the text incomplete.
        if (known_ && centre && known_->first == *centre) {
            lonLat = known_->second;  // none, when the child has none for it
        } else if (centre) {
            AskForLonLat(*centre);
            known = false;
        }
    }
    std::optional<origin::PixelElevation> exact;
    if (origin.IsRaster()) {
        const origin::Pixel at = origin::PixelOfCell(origin.view, cell.x(), cell.y());
        const exchange::RasterPixel pixel{at.x, at.y};
        if (knownPixel_ && knownPixel_->first == pixel) {
            exact = knownPixel_->second;
        } else {
            // A refused request records nothing as out, so the next Gather asks again.
            if (!pixelAsked_ && places_.RequestPixel(pixel)) {
                pixelAsked_ = pixel;
            }
            known = false;
        }
    }
    std::string text = origin::CellStatus(origin, cell.x(), cell.y(), lonLat, exact);
    if (addition_) {
        text += addition_(cell.x(), cell.y());
    }
    // Example: place asked and still out gives false; both requests refused gives known false but
    // nothing out, so true.
    return {std::move(text), known || (!asked_ && !pixelAsked_)};
}

void StatusLine::WhenComplete(QPoint cell, std::function<void(const QString&)> take) {
    pending_ = Pending{cell, std::move(take)};
    HandOverWhenComplete();
}

void StatusLine::HandOverWhenComplete() {
    // While the cells are pending nothing is handed over; a later answer or WhenComplete call
    // tries again.
    if (!pending_ || places_.CellsPending()) {
        return;
    }
    const Gathered gathered = Gather(pending_->cell);
    if (gathered.complete) {
        // Moved out and reset before the call, so `take` may itself call WhenComplete without its
        // new request being dropped.
        const auto take = std::move(pending_->take);
        pending_.reset();
        take(PrintableText(gathered.text));
    }
}

void StatusLine::ShowSource() {
    cell_.reset();
    Show(SourceText());
}

std::string StatusLine::SourceText() const {
    const std::string& source = places_.Origin().source;
    if (source.empty()) {
        return {};
    }
    std::string text = source.substr(source.rfind('/') + 1);  // npos + 1: from the start
    if (const std::string facts = origin::RasterStatus(places_.Origin()); !facts.empty()) {
        text += "   " + facts;
    }
    return text;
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
    // A lost answer caches nothing but still clears its question, so the next one can go out.
    if (!answer.lost) {
        known_ = {placed.point, LonLatOf(placed)};
    }
    if (asked_ == placed.point) {
        asked_.reset();
    }
    if (cell_) {  // the cell under the pointer now, asked for unless just answered
        ShowCell(*cell_);
    }
    HandOverWhenComplete();
}

void StatusLine::TakePixel(const PixelAnswer& answer) {
    const exchange::PixelValue& value = answer.answer;
    if (!answer.lost) {
        knownPixel_ = {value.pixel, origin::PixelElevation{value.value}};
    }
    if (pixelAsked_ == value.pixel) {
        pixelAsked_.reset();
    }
    if (cell_) {
        ShowCell(*cell_);
    }
    HandOverWhenComplete();
}

void StatusLine::Refresh() {
    if (cell_) {
        ShowCell(*cell_);
    } else {
        ShowSource();
    }
}

// cell_ and the cell addition are kept.
void StatusLine::Reset() {
    known_.reset();
    asked_.reset();
    knownPixel_.reset();
    pixelAsked_.reset();
    pending_.reset();
}

}  // namespace window
