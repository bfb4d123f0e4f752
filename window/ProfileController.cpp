/*
 * Ties the line tool, the map surface and the profile window together through signals. While a
 * line is drawn, Measuring keeps its points and writes their length and azimuth on the status
 * line; Finished runs Sample, which reads the profile through the opening, keeps the line as
 * raster pixels and shows the profile in a window made on first use. Raster pixels stay fixed to
 * the ground, so ViewMoved can draw the line again after the view moves. The window's pointer
 * comes back through PointToSample as a marker on the map, and PointerMoved marks the plot.
 */
#include "window/ProfileController.h"

#include "window/ElidedLabel.h"
#include "window/FormSurface.h"
#include "window/GridOpening.h"
#include "window/ProfileLine.h"
#include "window/ProfileWindow.h"

namespace window {

// Within this many cells of the line, the map's pointer marks the plot.
constexpr double kNearLineCells = 3;

ProfileController::ProfileController(QWidget& form, FormSurface& surface, ElidedLabel& status,
                                     GridOpening& opening, Presenter present)
    : QObject(&form),
      form_(form),
      status_(status),
      opening_(opening),
      present_(std::move(present)),
      tool_(new ProfileLineTool(surface)) {
    connect(
        tool_, &ProfileLineTool::Measuring, this,
        [this](const std::vector<origin::PixelPoint>& line) {
            // Kept so that PointerMoved can write this text again after the readout has
            // overwritten it.
            measured_ = line;
            status_.SetWholeText(QString::fromStdString(origin::LineText(opening_.Origin(), line)));
        });
    connect(tool_, &ProfileLineTool::Finished, this, &ProfileController::Sample);
    connect(&surface, &FormSurface::MouseMoved, this, &ProfileController::PointerMoved);
}

ProfileController::~ProfileController() = default;

void ProfileController::Cancel() {
    tool_->Cancel();
    measured_.clear();
}

void ProfileController::Clear() {
    tool_->Clear();
    measured_.clear();
    pixels_.clear();
}

void ProfileController::ViewMoved() {
    // While a new line is drawn, the overlay shows that line, and the finished one must not
    // replace it.
    if (pixels_.empty() || tool_->Drawing()) {
        return;
    }
    std::vector<origin::PixelPoint> line;
    for (const origin::PixelPoint& pixel : pixels_) {
        line.push_back(origin::MapPointOfPixel(opening_.Origin(), pixel));
    }
    // The marker's place was reckoned for the old view, so it goes.
    tool_->MarkPlace(std::nullopt);
    tool_->ShowFinished(line);
}

ProfileWindow& ProfileController::MadeWindow() {
    // Made once, with the form as parent, so the SamplePointed connection is made only once.
    if (window_ == nullptr) {
        window_ = new ProfileWindow(&form_);
        connect(window_, &ProfileWindow::SamplePointed, this, &ProfileController::PointToSample);
    }
    return *window_;
}

// While a line is drawn the status line tells its length and azimuth (the readout has written
// the cell's line just before); else the pointer near the line marks the plot.
void ProfileController::PointerMoved(int x, int y) {
    if (tool_->Drawing() && measured_.size() >= 2) {
        status_.SetWholeText(
            QString::fromStdString(origin::LineText(opening_.Origin(), measured_)));
        return;
    }
    // +0.5 puts the pointer at the centre of its cell.
    if (window_ == nullptr || !window_->isVisible() || pixels_.empty()) {
        return;
    }
    window_->MarkSample(origin::SampleNear(window_->Profile(), opening_.Origin(),
                                           {x + 0.5, y + 0.5}, kNearLineCells));
}

void ProfileController::Sample(const std::vector<origin::PixelPoint>& line) {
    measured_.clear();
    // A Finished that arrives while ReadProfile is still running is dropped.
    if (sampling_) {
        return;
    }
    sampling_ = true;
    auto profile = opening_.ReadProfile(line);
    sampling_ = false;
    if (const auto* failure = std::get_if<QString>(&profile)) {
        // The drawn line and its marker go; pixels_ and the window keep the last profile.
        tool_->Clear();
        present_(QStringLiteral("Elevation profile"),
                 QStringLiteral("The profile cannot be read: %1.").arg(*failure));
        return;
    }
    pixels_.clear();
    for (const origin::PixelPoint& point : line) {
        pixels_.push_back(origin::PixelOfMapPoint(opening_.Origin(), point));
    }
    MadeWindow().ShowProfile(std::move(std::get<origin::Profile>(profile)), opening_.Origin());
}

void ProfileController::PointToSample(std::optional<std::size_t> index) {
    // No index, or one beyond the samples of the profile now shown: the marker goes.
    if (!index || window_ == nullptr || *index >= window_->Profile().samples.size()) {
        tool_->MarkPlace(std::nullopt);
        return;
    }
    const auto& sample = window_->Profile().samples[*index];
    tool_->MarkPlace(origin::MapPointOfPixel(opening_.Origin(), {sample.column, sample.row}));
}

}  // namespace window
