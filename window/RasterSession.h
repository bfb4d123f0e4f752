#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exchange/ViewerExchange.h"
#include "platform/WindowOperations.h"

class QEventLoop;
class QProcess;

namespace data {
class ElevationGridCells;
}

namespace window {

// An answer to a place request: the child's, or, for a request still out when the child ended
// or was ended, a lost one (no place, and nothing learnt of the point).
struct PlaceAnswer {
    exchange::Placed placed;
    bool lost = false;
    bool operator==(const PlaceAnswer&) const = default;
};

// The child's answer to a profile request: what begins it, then its samples.
struct ProfileAnswer {
    exchange::ProfileBegins begins;
    std::vector<exchange::ProfileSample> samples;
};

// An answer to a pixel request, as a place's: the child's, or a lost one.
struct PixelAnswer {
    exchange::PixelValue answer;
    bool lost = false;
    bool operator==(const PixelAnswer&) const = default;
};

// The converter program beside the viewer (installed, or in the build tree), else on PATH;
// empty when there is none.
QString FindConverterProgram();

// A raster kept open in a converter child process, which answers requests for views of it.
// GDAL parses formats from anywhere: a crash or a hang inside it must not take the window
// down, so it never runs in the viewer's own process. Every wait runs a nested event loop, so
// the window repaints and its handlers run meanwhile; a wait longer than about a third of a
// second moves the progress bar. Cancel ends the child; a view asked for after that, or after
// the child died, starts a new one. The child's answers to place requests are read whenever
// they come, while a Start or a ReadView waits or while nothing does.
class RasterSession {
  public:
    struct Outcome {
        enum class Kind {
            Done,       // the facts, or the view's cells, are here
            NotRaster,  // GDAL does not recognise the file: it is for the grid reader
            Failed,     // GDAL recognised it and failed, or the child did; `reason` says why
            Cancelled,  // ended by Cancel
        };
        Kind kind = Kind::Failed;
        QString reason;
    };

    RasterSession(QString program, QString source, platform::ProgressBar& progress);
    RasterSession(const RasterSession&) = delete;
    RasterSession& operator=(const RasterSession&) = delete;
    ~RasterSession();

    // Starts the child, when none runs, names the source to it, and waits until it has said
    // what the raster is.
    Outcome Start();
    // Starts a child that waits for its source's name, unsandboxed until the name comes (it
    // enters its sandbox before it opens anything the raster names). The Start that names the
    // source then pays GDAL's open, not the start of a program that links GDAL. Nothing when a
    // child runs already or none can be started (Start then tells why).
    void StartAhead();
    // The source of a session started ahead of its choice; before its Start only.
    void SetSource(QString source) { source_ = std::move(source); }
    // What the raster is; known once Start is done.
    const exchange::RasterFacts& Facts() const { return facts_; }
    // The cells of `view` and whether each has data into `grid` (0 without data beyond the
    // view); `grid` is left as it was unless the outcome is Done.
    Outcome ReadView(const exchange::ViewRequest& view, data::ElevationGridCells& grid);
    // Called with a quick first picture of a view, when the child sends one before the view's
    // own cells: each cell the pixel nearest its centre, for showing only until they come.
    using PreviewListener = std::function<void(const data::ElevationGridCells&)>;
    // The same, with `preview` called for each first picture the child sends on the way.
    Outcome ReadView(const exchange::ViewRequest& view, data::ElevationGridCells& grid,
                     PreviewListener preview);
    // Asks the running child where `point` (in the raster's coordinate system) lies in
    // longitude and latitude; the answer goes to the place listener when it comes. False, and
    // nothing asked, when no child runs (none is started for it) or the point is not finite.
    bool RequestPlace(const exchange::GroundPoint& point);
    // Called once for each place request: with the child's answer, or as lost when the child
    // ends first.
    void SetPlaceListener(std::function<void(const PlaceAnswer&)> listener) {
        placeListener_ = std::move(listener);
    }
    // The profile along `request`'s line, sampled by the child from the raster itself, into
    // `profile`; left as it was unless the outcome is Done. Starts no child of its own.
    Outcome ReadProfile(const exchange::ProfileRequest& request, ProfileAnswer& profile);
    // Asks the running child for the elevation of raster pixel `pixel`, as a place is asked;
    // the answer goes to the pixel listener, once, or as lost when the child ends first.
    bool RequestPixel(const exchange::RasterPixel& pixel);
    void SetPixelListener(std::function<void(const PixelAnswer&)> listener) {
        pixelListener_ = std::move(listener);
    }
    // Asks the running child for the raster's own range, read whole between the other
    // requests; the answer goes to the range listener whenever it comes, and the share read so
    // far (thousandths) to the range progress listener before it. False when no child runs.
    bool RequestRange();
    void SetRangeListener(std::function<void(const exchange::RangeAnswer&)> listener) {
        rangeListener_ = std::move(listener);
    }
    void SetRangeProgressListener(std::function<void(int permille)> listener) {
        rangeProgressListener_ = std::move(listener);
    }
    // Ends the child and whatever waits on it.
    void Cancel();
    // True while a Start or a ReadView waits for the child.
    bool Waiting() const { return loop_ != nullptr; }

  private:
    enum class Awaiting { Nothing, Facts, Cells, Profile };

    std::optional<Outcome> Launch();
    Outcome ReadCells(const exchange::ViewRequest& view, data::ElevationGridCells& grid);
    std::optional<exchange::SlottedView> InFreeSlots(const exchange::ViewRequest& view) const;
    bool ShareCells();
    bool SharedMemoryWhole() const;
    Outcome Wait(Awaiting awaiting);
    void TakeOutput();
    void TakeLine(const QByteArray& line);
    void TakePreview(std::int64_t count);
    void TakeSharedProfile(const exchange::ProfileBegins& begins);
    const std::int32_t* SlotCells(int slot) const;
    const std::uint8_t* SlotFlags(int slot) const;
    void ShowProgress(int permille);
    Outcome Ended();
    void AnswerPlace(const PlaceAnswer& answer);
    void LosePlacesAsked();
    bool ChildEnded();
    void DropEndedChild();

    QString program_;
    QString source_;
    platform::ProgressBar& progress_;
    std::unique_ptr<QProcess> process_;
    QEventLoop* loop_ = nullptr;
    Awaiting awaiting_ = Awaiting::Nothing;
    bool answered_ = false;
    bool named_ = false;  // the running child has been told its source's name
    bool cancelled_ = false;
    QString failure_;
    exchange::RasterFacts facts_;
    std::function<void(const PlaceAnswer&)> placeListener_;
    std::deque<exchange::GroundPoint> placesAsked_;  // out, in the order they were asked
    ProfileAnswer profile_;                          // the profile being read
    std::function<void(const PixelAnswer&)> pixelListener_;
    std::deque<exchange::RasterPixel> pixelsAsked_;
    std::function<void(const exchange::RangeAnswer&)> rangeListener_;
    std::function<void(int)> rangeProgressListener_;
    // The memory the child writes a view's cells into: exchange::SharedSlots grids, each the
    // grid's cells and their data flags after them; then the room for a profile's samples.
    int cellsDescriptor_ = -1;
    std::byte* shared_ = nullptr;  // mapped until the session ends
    // The slots a view being read has asked the child to write into: a view asked meanwhile
    // (from a handler the wait runs) takes other slots or is refused.
    std::array<bool, exchange::SharedSlots> slotWritten_{};
    int previewSlot_ = 0;  // where the view being read puts its preview
    QElapsedTimer waited_;
    PreviewListener preview_;  // for the view being read
};

}  // namespace window
