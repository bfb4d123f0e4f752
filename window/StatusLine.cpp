#include "window/StatusLine.h"

#include <QFileInfo>
#include <QLabel>

#include "window/GridOpening.h"
#include "window/LocalName.h"
#include "window/MessageBox.h"

namespace window {
namespace {

// An answer this late is taken as lost (the child was ended, or reads a huge view): ask again.
constexpr qint64 kAnswerLostAfterMs = 1000;

}  // namespace

StatusLine::StatusLine(QLabel& label, const data::ElevationGridCells& grid, GridOpening& opening)
    : label_(label), grid_(grid), opening_(opening) {}

void StatusLine::ShowPointerAt(int x, int y) {
    if (x < 0 || y < 0 || x >= data::GridColumns || y >= data::GridRows) {
        ShowSource();
        return;
    }
    ShowCell(QPoint(x, y));
}

void StatusLine::ShowCell(QPoint cell) {
    cell_ = cell;
    const origin::GridOrigin& origin = opening_.Origin();
    std::optional<origin::LonLat> lonLat;
    if (origin::AsksForLonLat(origin)) {
        const auto centre = origin::CellCentre(origin, cell.x(), cell.y());
        if (known_ && centre && known_->first == *centre) {
            lonLat = known_->second;
        } else if (centre) {
            AskForLonLat(*centre);
        }
    }
    label_.setText(
        QString::fromStdString(origin::CellStatus(origin, grid_, cell.x(), cell.y(), lonLat)));
}

void StatusLine::ShowSource() {
    cell_.reset();
    const origin::GridOrigin& origin = opening_.Origin();
    if (origin.source.empty()) {
        label_.clear();
        return;
    }
    QString text = ShownName(QFileInfo(NameFromLocal(origin.source)).fileName());
    if (const std::string facts = origin::RasterStatus(origin); !facts.empty()) {
        text += QStringLiteral("   ") + QString::fromStdString(facts);
    }
    label_.setText(text);
}

void StatusLine::AskForLonLat(const exchange::GroundPoint& point) {
    if (asked_ && askedAt_.elapsed() < kAnswerLostAfterMs) {
        if (*asked_ != point) {
            wanted_ = point;
        }
        return;
    }
    asked_ = opening_.RequestPlace(point) ? std::optional(point) : std::nullopt;
    askedAt_.start();
    wanted_.reset();
}

void StatusLine::TakePlace(const exchange::Placed& placed) {
    if (placed.lonLat) {
        known_ = {placed.point, {(*placed.lonLat)[0], (*placed.lonLat)[1]}};
    }
    if (asked_ && *asked_ == placed.point) {
        asked_.reset();
    }
    if (wanted_ && !asked_ && !(known_ && known_->first == *wanted_)) {
        AskForLonLat(*wanted_);
    }
    if (cell_) {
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
    wanted_.reset();
}

}  // namespace window
