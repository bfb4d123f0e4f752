#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "data/ElevationState.h"
#include "origin/GridOrigin.h"
#include "origin/Profile.h"
#include "platform/WindowOperations.h"
#include "window/ChildAhead.h"
#include "window/RasterSession.h"

namespace window {

// What the status line needs of the file on the map: where its cells lie, and a child to ask
// where a point of them lies on the earth.
class MapPlaces {
  public:
    virtual const origin::GridOrigin& Origin() const = 0;
    // Asks where `point` lies; false when no one can be asked. The answer comes later, once.
    virtual bool RequestPlace(const exchange::GroundPoint& point) = 0;
    // Asks for the elevation of a raster pixel, as a place is asked; false when no one can be.
    virtual bool RequestPixel(const exchange::RasterPixel& /*pixel*/) { return false; }
    // True while the map shows a quick first picture of a view whose cells are still to come:
    // the cells and the place held are the view before it, so nothing of a cell can be told.
    virtual bool CellsPending() const { return false; }

  protected:
    ~MapPlaces() = default;
};

// Brings a file's elevations into the grid and remembers where they came from: a grid file
// through the reader, anything else through a converter child that keeps the raster open for
// later views. Problems are told through `present`; what cannot be read leaves the grid held.
class GridOpening final : public MapPlaces {
  public:
    using Presenter = std::function<void(const QString&)>;

    GridOpening(data::ElevationState& state, platform::ProgressBar& progress, Presenter present);
    GridOpening(const GridOpening&) = delete;
    GridOpening& operator=(const GridOpening&) = delete;
    ~GridOpening();

    // The converter run on rasters; by default the one FindConverterProgram finds (tests).
    void SetConverterProgram(QString program) { converterProgram_ = std::move(program); }
    // Whether a converter child waits for the next raster chosen (see ChildAhead); off by
    // default, on in the viewer itself.
    void KeepChildAhead(bool keep) { ahead_.KeepWaiting(keep ? converterProgram_ : QString()); }
    const ChildAhead& Ahead() const { return ahead_; }

    // Reads the file chosen: whatever runs for an earlier choice is ended first, so the last
    // file chosen wins.
    void Open(const QString& file);
    // Reads the view of the open raster into the grid; false (the grid kept) when there is no
    // raster, the view is ended by Cancel, or it fails (told through `tellFailure`, which the
    // move that asked for the view titles).
    bool ShowView(const origin::View& view, const Presenter& tellFailure);
    // Reads another view of the open raster into `cells`, the map's view and grid left as they
    // are (the ring of cells around the view that the relief needs); false when there is no
    // raster, a view's first picture is shown (its cells are still to come), or the read does
    // not succeed.
    bool ReadAside(const origin::View& view, data::ElevationGridCells& cells);
    // Ends whatever waits on a converter child.
    void Cancel();

    const origin::GridOrigin& Origin() const override { return origin_; }
    bool CellsPending() const override { return viewPreviewShown_; }
    // Whether the last ShowView drew a first picture: a view then not shown leaves it on the map.
    bool ViewPreviewed() const { return viewPreviewed_; }

    // Asks the child of the raster on the map where `point` lies; false when none runs. The
    // answer goes to the listener, whenever it comes.
    bool RequestPlace(const exchange::GroundPoint& point) override;
    void SetPlaceListener(std::function<void(const PlaceAnswer&)> listener) {
        placeListener_ = std::move(listener);
    }
    // The profile along a line of map points (cells from the map's top-left corner): a
    // raster's sampled by its child, a grid file's from its cells; or why there is none.
    std::variant<origin::Profile, QString> ReadProfile(const std::vector<origin::PixelPoint>& line);

    bool RequestPixel(const exchange::RasterPixel& pixel) override;
    void SetPixelListener(std::function<void(const PixelAnswer&)> listener) {
        pixelListener_ = std::move(listener);
    }

    // Called while a raster opens with a quick first picture of its whole view, when its child
    // sends one: a state of its own, its cells and span the picture's. The state held, and so
    // the readout and the statistics, change only with the averaged cells. A view shown later
    // (a zoom-out) calls it the same way, its state the one held but for its cells, so that a
    // colour keeps its elevation; CellsPending() is true while that picture stands.
    void SetPreviewListener(std::function<void(const data::ElevationState&)> listener) {
        previewListener_ = std::move(listener);
    }

    // Called when the open raster's own range has come and the scale has taken it.
    void SetSpanListener(std::function<void()> listener) { spanListener_ = std::move(listener); }
    // Called with the share of the open raster's range read so far (thousandths) while it is
    // read, and with none once it has come or no longer will (another file opened).
    void SetRangeProgressListener(std::function<void(std::optional<int>)> listener) {
        rangeProgressListener_ = std::move(listener);
    }
    // Whether the raster on the map had its own range asked for.
    bool RangeAsked() const { return rangeAsked_; }

  private:
    bool OpenRaster(const QString& file);
    void TakeRange(const RasterSession* from, const exchange::RangeAnswer& answer);
    void TellRangeProgress(std::optional<int> permille);
    void ReadGridFile(const QString& file);
    void ShowPreview(const QString& file, const RasterSession& session, const origin::View& view,
                     const data::ElevationGridCells& cells);
    void ShowViewPreview(const data::ElevationGridCells& cells);

    data::ElevationState& state_;
    platform::ProgressBar& progress_;
    Presenter present_;
    QString converterProgram_;
    origin::GridOrigin origin_;
    std::function<void(const PlaceAnswer&)> placeListener_;
    std::function<void(const PixelAnswer&)> pixelListener_;
    std::function<void()> spanListener_;
    std::function<void(std::optional<int>)> rangeProgressListener_;
    bool rangeAsked_ = false;
    // The session whose raster is on the map, and one being opened. Shared with the frames
    // that wait on them, so that an Open inside such a wait cannot pull a session from under it.
    std::shared_ptr<RasterSession> session_;
    std::shared_ptr<RasterSession> opening_;
    ChildAhead ahead_;
    std::function<void(const data::ElevationState&)> previewListener_;
    bool viewPreviewShown_ = false;  // a view's first picture stands, its cells to come
    bool viewPreviewed_ = false;     // the last ShowView drew one
};

}  // namespace window
