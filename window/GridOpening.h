#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "data/ElevationState.h"
#include "origin/GridOrigin.h"
#include "platform/WindowOperations.h"

namespace window {

class RasterSession;

// Brings a file's elevations into the grid and remembers where they came from: a grid file
// through the reader, anything else through a converter child that keeps the raster open for
// later views. Problems are told through `present`; what cannot be read leaves the grid held.
class GridOpening {
  public:
    using Presenter = std::function<void(const QString&)>;

    GridOpening(data::ElevationState& state, platform::ProgressBar& progress, Presenter present);
    GridOpening(const GridOpening&) = delete;
    GridOpening& operator=(const GridOpening&) = delete;
    ~GridOpening();

    // The converter run on rasters; by default the one FindConverterProgram finds (tests).
    void SetConverterProgram(QString program) { converterProgram_ = std::move(program); }

    // Reads the file chosen: whatever runs for an earlier choice is ended first, so the last
    // file chosen wins.
    void Open(const QString& file);
    // Reads the view of the open raster into the grid; false (the grid kept) when there is no
    // raster, the view is ended by Cancel, or it fails (told).
    bool ShowView(const origin::View& view);
    // Ends whatever waits on a converter child.
    void Cancel();

    const origin::GridOrigin& Origin() const { return origin_; }

    // Asks the child of the raster on the map where `point` lies; false when none runs. The
    // answer goes to the listener, whenever it comes.
    bool RequestPlace(const exchange::GroundPoint& point);
    void SetPlaceListener(std::function<void(const exchange::Placed&)> listener) {
        placeListener_ = std::move(listener);
    }

  private:
    bool OpenRaster(const QString& file);
    void ReadGridFile(const QString& file);

    data::ElevationState& state_;
    platform::ProgressBar& progress_;
    Presenter present_;
    QString converterProgram_;
    origin::GridOrigin origin_;
    std::function<void(const exchange::Placed&)> placeListener_;
    // The session whose raster is on the map, and one being opened. Shared with the frames
    // that wait on them, so that an Open inside such a wait cannot pull a session from under it.
    std::shared_ptr<RasterSession> session_;
    std::shared_ptr<RasterSession> opening_;
};

}  // namespace window
