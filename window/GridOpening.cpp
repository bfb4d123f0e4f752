#include "window/GridOpening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"
#include "window/LocalName.h"
#include "window/MessageBox.h"
#include "window/RasterSession.h"

namespace window {
namespace {

// The child reads every pixel for the raster's own range, and a view asked meanwhile waits for
// it (about 0.2 s for a one-degree tile): a larger raster keeps its view's span rather than
// stall the map's moves for seconds.
constexpr std::int64_t kMostPixelsForOwnRange = std::int64_t{64} * 1024 * 1024;

// The converter's reason as the sentence after the file's name: its own line names the file
// first (the message names it already) and GDAL's may end in a full stop (the message adds one).
QString ReasonAfterName(QString reason, const QString& file) {
    const QString named = PrintableText(LocalName(file)) + QStringLiteral(": ");
    if (reason.startsWith(named)) {
        reason.remove(0, named.size());
    }
    while (reason.endsWith(QLatin1Char('.'))) {
        reason.chop(1);
    }
    return ShownReason(reason, file);
}

// A first picture's cells as a state apart from `held`, drawn as the raster's averaged cells
// will be: its scale the raster's, its span and statistics the picture's own.
std::unique_ptr<data::ElevationState> PreviewState(const data::ElevationState& held,
                                                   const origin::GridOrigin& origin,
                                                   const data::ElevationGridCells& cells) {
    auto preview = std::make_unique<data::ElevationState>(held);
    preview->ElevationGrid = cells;
    preview->Scale = origin.Scale();
    data::ComputeElevationStatistics(*preview);
    return preview;
}

// A view's first picture as the state held but for its cells: the range and the scale stay, so
// a colour means the same elevation as on the picture that the view's cells replace.
std::unique_ptr<data::ElevationState> ViewPreviewState(const data::ElevationState& held,
                                                       const data::ElevationGridCells& cells) {
    auto preview = std::make_unique<data::ElevationState>(held);
    preview->ElevationGrid = cells;
    return preview;
}

}  // namespace

GridOpening::GridOpening(data::ElevationState& state, platform::ProgressBar& progress,
                         Presenter present)
    : state_(state),
      progress_(progress),
      present_(std::move(present)),
      converterProgram_(FindConverterProgram()),
      ahead_(progress) {}

GridOpening::~GridOpening() = default;

// A grid file goes to the reader; anything else is offered to the converter first, and goes to
// the reader (and its message) only when GDAL does not recognise it either.
void GridOpening::Open(const QString& file) {
    Cancel();
    viewPreviewShown_ = false;  // an Open from inside a view's wait ends that view
    if (data::ClassifyFile(LocalName(file)) == data::FileKind::Other && OpenRaster(file)) {
        ahead_.Replenish();
        return;
    }
    ReadGridFile(file);
    ahead_.Replenish();  // a file GDAL did not know took the child waiting
}

// True when the raster settled the Open: its whole view read, ended, or its failure told, the
// grid held then kept. False when the file is no raster that GDAL knows.
bool GridOpening::OpenRaster(const QString& file) {
    const auto session = ahead_.SessionFor(converterProgram_, file);
    session->SetPlaceListener([this](const PlaceAnswer& answer) {
        if (placeListener_) {
            placeListener_(answer);
        }
    });
    session->SetPixelListener([this](const PixelAnswer& answer) {
        if (pixelListener_) {
            pixelListener_(answer);
        }
    });
    session->SetRangeListener([this, from = session.get()](const exchange::RangeAnswer& answer) {
        TakeRange(from, answer);
    });
    session->SetRangeProgressListener([this, from = session.get()](int permille) {
        if (session_.get() == from) {
            TellRangeProgress(permille);
        }
    });
    opening_ = session;
    RasterSession::Outcome outcome = session->Start();
    const origin::View view = outcome.kind == RasterSession::Outcome::Kind::Done
                                  ? origin::WholeView(session->Facts())
                                  : origin::View{};
    if (outcome.kind == RasterSession::Outcome::Kind::Done) {
        outcome = session->ReadView(
            view, state_.ElevationGrid,
            [&](const data::ElevationGridCells& cells) {
                ShowPreview(file, *session, view, cells);
            });
    }
    if (opening_ == session) {
        opening_.reset();
    }
    switch (outcome.kind) {
        case RasterSession::Outcome::Kind::NotRaster:
            return false;
        case RasterSession::Outcome::Kind::Done:
            session_ = session;  // the raster shown before ends with its session
            origin_ = {LocalName(file), session->Facts(), view,
                       data::SpanOfData(state_.ElevationGrid).value_or(data::ElevationSpan{})};
            state_.Scale = origin_.Scale();
            // The view's span stands until the raster's own comes, read in the background.
            TellRangeProgress(std::nullopt);  // the range of the raster shown before
            rangeAsked_ = std::int64_t{session->Facts().width} * session->Facts().height <=
                              kMostPixelsForOwnRange &&
                          session->RequestRange();
            break;
        case RasterSession::Outcome::Kind::Failed:
            present_(QStringLiteral("Cannot open \"%1\" as an elevation raster: %2.\nThe "
                                    "elevations held before are kept.")
                         .arg(ShownName(file), ReasonAfterName(outcome.reason, file)));
            break;
        case RasterSession::Outcome::Kind::Cancelled:
            break;
    }
    return true;
}

void GridOpening::ShowPreview(const QString& file, const RasterSession& session,
                              const origin::View& view, const data::ElevationGridCells& cells) {
    if (!previewListener_) {
        return;
    }
    const origin::GridOrigin origin{LocalName(file), session.Facts(), view,
                                    data::SpanOfData(cells).value_or(data::ElevationSpan{})};
    previewListener_(*PreviewState(state_, origin, cells));
}

bool GridOpening::ShowView(const origin::View& view, const Presenter& tellFailure) {
    if (!session_ || !origin_.IsRaster()) {
        return false;
    }
    const std::shared_ptr<RasterSession> session = session_;
    viewPreviewed_ = false;
    const RasterSession::Outcome outcome = session->ReadView(
        view, state_.ElevationGrid,
        [this](const data::ElevationGridCells& cells) { ShowViewPreview(cells); });
    viewPreviewShown_ = false;
    if (session != session_ || outcome.kind == RasterSession::Outcome::Kind::Cancelled) {
        return false;
    }
    if (outcome.kind != RasterSession::Outcome::Kind::Done) {
        const QString source = NameFromLocal(origin_.source);
        tellFailure(QStringLiteral("Cannot show this part of \"%1\": %2.\nThe elevations shown are "
                                   "kept.")
                        .arg(ShownName(source), ShownReason(outcome.reason, source)));
        return false;
    }
    origin_.view = view;
    return true;
}

// A view's first picture, drawn while its averaged cells are read; the state held (the
// readout's cells, the statistics, the place) stays the view before it until they come.
void GridOpening::ShowViewPreview(const data::ElevationGridCells& cells) {
    if (!previewListener_) {
        return;
    }
    viewPreviewShown_ = true;
    viewPreviewed_ = true;
    previewListener_(*ViewPreviewState(state_, cells));
}

bool GridOpening::ReadAside(const origin::View& view, data::ElevationGridCells& cells) {
    if (!session_ || !origin_.IsRaster() || viewPreviewShown_) {
        return false;
    }
    const std::shared_ptr<RasterSession> session = session_;
    return session->ReadView(view, cells).kind == RasterSession::Outcome::Kind::Done &&
           session == session_;
}

bool GridOpening::RequestPlace(const exchange::GroundPoint& point) {
    return session_ && origin_.IsRaster() && session_->RequestPlace(point);
}

std::variant<origin::Profile, QString> GridOpening::ReadProfile(
    const std::vector<origin::PixelPoint>& line) {
    exchange::ProfileRequest request;
    for (const origin::PixelPoint& point : line) {
        request.vertices.push_back(origin::PixelOfMapPoint(origin_, point));
    }
    if (!origin_.IsRaster()) {
        return origin::GridFileProfile(state_.ElevationGrid, request.vertices);
    }
    if (!session_ || session_->Waiting()) {
        return QStringLiteral("the raster is busy");
    }
    ProfileAnswer answer;
    const RasterSession::Outcome outcome = session_->ReadProfile(request, answer);
    if (outcome.kind != RasterSession::Outcome::Kind::Done) {
        return outcome.reason.isEmpty() ? QStringLiteral("it was cancelled") : outcome.reason;
    }
    origin::Profile profile;
    profile.begins = answer.begins;
    profile.samples = std::move(answer.samples);
    origin::TakeUnits(*origin_.raster, profile);
    return profile;
}

// The raster's own range, when it is still the one on the map, as whole elevations that hold
// it: the span of the controls from now on.
void GridOpening::TakeRange(const RasterSession* from, const exchange::RangeAnswer& answer) {
    if (session_.get() != from) {
        return;
    }
    TellRangeProgress(std::nullopt);
    if (!origin_.IsRaster() || !answer.range) {
        return;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    const auto whole = [&](double v) {
        return static_cast<std::int32_t>(std::clamp(v, kLowest, kHighest));
    };
    origin_.span = {whole(std::floor(answer.range->lowest)),
                    whole(std::ceil(answer.range->highest))};
    state_.Scale = origin_.Scale();
    if (spanListener_) {
        spanListener_();
    }
}

void GridOpening::TellRangeProgress(std::optional<int> permille) {
    if (rangeProgressListener_) {
        rangeProgressListener_(permille);
    }
}

bool GridOpening::RequestPixel(const exchange::RasterPixel& pixel) {
    return session_ && origin_.IsRaster() && session_->RequestPixel(pixel);
}

void GridOpening::Cancel() {
    for (const auto& session : {opening_, session_}) {
        if (session && session->Waiting()) {
            session->Cancel();
        }
    }
}

void GridOpening::ReadGridFile(const QString& file) {
    const std::string name = LocalName(file);
    const data::ReadReport report = data::ReadElevationGridFile(name, state_, progress_);
    if (!report.GridKept()) {
        session_.reset();
        rangeAsked_ = false;
        TellRangeProgress(std::nullopt);
        origin_ = {name, std::nullopt, {}, {}};
        state_.Scale = origin_.Scale();
    }
    if (!report.Complete()) {
        present_(QString::fromStdString(data::DescribeReadReport(name, report)));
    }
}

}  // namespace window
