#include "window/RasterSession.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <span>
#include <variant>

#include "data/ElevationState.h"
#include "window/LocalName.h"

namespace window {
namespace {

constexpr char kProgram[] = "elevation-convert";
constexpr auto kSharedBytes =
    static_cast<std::size_t>(exchange::SharedBytesWithProfile(data::GridCellCount));
constexpr auto kProfileAt =
    static_cast<std::size_t>(exchange::SharedProfileOffset(data::GridCellCount));
// The child's flags go into the grid as they are.
static_assert(exchange::DataFlag == data::CellHasData &&
              exchange::NoDataFlag == data::CellHasNoData);
// A wait shorter than this leaves the progress bar alone: it would only flicker.
constexpr qint64 kProgressAfterMs = 333;

// The child's last line of standard error, without the program's name before it.
QString LastErrorLine(QProcess& process) {
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString line = lines.isEmpty() ? QString() : lines.last();
    const QString prefix = QLatin1String(kProgram) + QStringLiteral(": ");
    if (line.startsWith(prefix)) {
        line.remove(0, prefix.size());
    }
    return line;
}

// The child's environment: only what the C library and its locale need. Everything else stays
// behind, as a GDAL or PROJ setting under any name (GTIFF_POINT_GEO_IGNORE, OSR_*, NETCDF_*,
// USE_RRD), a plugin path (HDF5_PLUGIN_PATH), a proxy or LD_PRELOAD would change what the child
// reads or runs.
QProcessEnvironment ChildEnvironment() {
    const QProcessEnvironment viewer = QProcessEnvironment::systemEnvironment();
    static const QStringList kNames = {
        QStringLiteral("PATH"),
        QStringLiteral("HOME"),
        QStringLiteral("LANG"),
        QStringLiteral("TZ"),
        QStringLiteral("TMPDIR"),
#if defined(__SANITIZE_ADDRESS__)
        // A sanitized viewer runs a sanitized child: the test suite's options (findings fatal,
        // leak suppressions) must hold in it too. A release build passes none of them.
        QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("UBSAN_OPTIONS"),
        QStringLiteral("LSAN_OPTIONS"),
#endif
    };
    QProcessEnvironment child;
    for (const QString& name : viewer.keys()) {
        if (kNames.contains(name) || name.startsWith(QStringLiteral("LC_"))) {
            child.insert(name, viewer.value(name));
        }
    }
    return child;
}

// In the child between fork and exec, so async-signal-safe calls only: every descriptor but
// 0-2 and `kept` is closed on exec. Marked rather than closed, so that QProcess's own pipe,
// which tells the viewer whether exec failed, still works.
void CloseOnExecAllBut(int kept) {
    const auto mark = [](unsigned first, unsigned last) {
#if defined(CLOSE_RANGE_CLOEXEC)
        if (first > last || ::close_range(first, last, CLOSE_RANGE_CLOEXEC) == 0) {
            return;
        }
#endif
        // Without close_range: each descriptor up to the process's limit (at most the
        // kernel's usual ceiling of a million).
        rlimit open{};
        const rlim_t limit = ::getrlimit(RLIMIT_NOFILE, &open) == 0
                                 ? std::min<rlim_t>(open.rlim_cur, rlim_t{1} << 20)
                                 : rlim_t{1} << 16;
        for (rlim_t fd = first; fd <= last && fd < limit; ++fd) {
            ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        }
    };
    constexpr unsigned kFirst = 3;
    const unsigned keep = static_cast<unsigned>(kept);
    if (keep < kFirst) {
        mark(kFirst, ~0U);
        return;
    }
    mark(kFirst, keep - 1);
    mark(keep + 1, ~0U);
    ::fcntl(kept, F_SETFD, 0);
}

// The two slots of a view marked as being written for as long as it lives.
class SlotsWritten {
  public:
    SlotsWritten(std::array<bool, exchange::SharedSlots>& written,
                 const exchange::SlottedView& view)
        : written_(written), slots_{view.cellsSlot, view.previewSlot} {
        for (const int slot : slots_) {
            written_[static_cast<std::size_t>(slot)] = true;
        }
    }
    ~SlotsWritten() {
        for (const int slot : slots_) {
            written_[static_cast<std::size_t>(slot)] = false;
        }
    }
    SlotsWritten(const SlotsWritten&) = delete;
    SlotsWritten& operator=(const SlotsWritten&) = delete;

  private:
    std::array<bool, exchange::SharedSlots>& written_;
    std::array<int, 2> slots_;
};

template <class... Handlers>
struct Visitor : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Visitor(Handlers...) -> Visitor<Handlers...>;

}  // namespace

QString FindConverterProgram() {
    const QString beside = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {beside + QLatin1Char('/') + QLatin1String(kProgram),
          beside + QStringLiteral("/../converter/") + QLatin1String(kProgram)}) {
        if (QFileInfo(candidate).isExecutable()) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(QLatin1String(kProgram));
}

RasterSession::RasterSession(QString program, QString source, platform::ProgressBar& progress)
    : program_(std::move(program)), source_(std::move(source)), progress_(progress) {}

RasterSession::~RasterSession() {
    if (process_) {
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(-1);
    }
    if (shared_ != nullptr) {
        ::munmap(shared_, kSharedBytes);
    }
    if (cellsDescriptor_ >= 0) {
        ::close(cellsDescriptor_);
    }
}

// An anonymous memory file that only the child inherits (CloseOnExecAllBut): nothing to
// remove however either program ends. Sealed at its size before any child starts, so that a
// child cannot shrink it under the viewer's reads.
bool RasterSession::ShareCells() {
    if (shared_ != nullptr) {
        return true;
    }
    cellsDescriptor_ = ::memfd_create("elevation-viewer-cells", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (cellsDescriptor_ < 0) {
        return false;
    }
    constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    void* memory = ::ftruncate(cellsDescriptor_, kSharedBytes) == 0 &&
                           ::fcntl(cellsDescriptor_, F_ADD_SEALS, kSeals) == 0
                       ? ::mmap(nullptr, kSharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                                cellsDescriptor_, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        ::close(cellsDescriptor_);
        cellsDescriptor_ = -1;
        return false;
    }
    // The grids' pages are taken now, while nothing waits, rather than fault by fault on the
    // first view; the profile's room stays untouched until a profile needs it.
    std::memset(memory, 0, static_cast<std::size_t>(exchange::SlotOffset(exchange::SharedSlots,
                                                                          data::GridCellCount)));
    shared_ = static_cast<std::byte*>(memory);
    return true;
}

// Whether the shared memory still holds every byte the viewer maps (sealed, it always should).
bool RasterSession::SharedMemoryWhole() const {
    struct stat status {};
    return ::fstat(cellsDescriptor_, &status) == 0 &&
           status.st_size == static_cast<off_t>(kSharedBytes);
}

RasterSession::Outcome RasterSession::Start() {
    if (process_ && ChildEnded()) {
        DropEndedChild();
    }
    if (process_ && named_) {
        return {Outcome::Kind::Done, {}};
    }
    if (!process_) {
        if (auto failed = Launch()) {
            return *failed;
        }
    }
    // The name's own bytes, absolute and ended by a NUL: a name outside UTF-8 reaches the child
    // as it is.
    const std::string name = LocalName(QFileInfo(source_).absoluteFilePath());
    process_->write(name.c_str(), static_cast<qint64>(name.size()) + 1);
    named_ = true;
    return Wait(Awaiting::Facts);
}

void RasterSession::StartAhead() {
    if (!process_ && !program_.isEmpty()) {
        Launch();
    }
}

// A child that waits for the name of its source on its standard input; the failure, if it
// could not be started.
std::optional<RasterSession::Outcome> RasterSession::Launch() {
    if (program_.isEmpty()) {
        return Outcome{Outcome::Kind::Failed,
                       QStringLiteral("it is not a grid file, and the converter %1 that reads "
                                      "rasters is not installed")
                           .arg(QLatin1String(kProgram))};
    }
    if (!ShareCells()) {
        return Outcome{Outcome::Kind::Failed,
                       QStringLiteral("no memory to share with the converter (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)))};
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program_);
    // The name as an absolute path: a source named "-b" must not read as an option.
    process_->setArguments({QLatin1String(exchange::CellsFlag), QString::number(cellsDescriptor_),
                            QLatin1String(exchange::ViewerFlag),
                            QLatin1String(exchange::SourceOnInput)});
    process_->setProcessEnvironment(ChildEnvironment());
    // The child goes with the viewer, however the viewer ends.
    process_->setChildProcessModifier([kept = cellsDescriptor_] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        CloseOnExecAllBut(kept);
    });
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] {
        TakeOutput();
        if (answered_ && loop_ != nullptr) {
            loop_->quit();
        }
    });
    QObject::connect(process_.get(), &QProcess::finished, [this] {
        TakeOutput();
        LosePlacesAsked();
        if (loop_ != nullptr) {
            loop_->quit();
        }
    });
    facts_ = {};
    named_ = false;
    process_->start();
    if (!process_->waitForStarted(-1)) {
        const QString reason = process_->errorString();
        process_.reset();
        return Outcome{Outcome::Kind::Failed,
                       QStringLiteral("the converter could not be started (%1)").arg(reason)};
    }
    return std::nullopt;
}

RasterSession::Outcome RasterSession::ReadView(const exchange::ViewRequest& view,
                                               data::ElevationGridCells& grid) {
    return ReadView(view, grid, {});
}

RasterSession::Outcome RasterSession::ReadView(const exchange::ViewRequest& view,
                                               data::ElevationGridCells& grid,
                                               PreviewListener preview) {
    preview_ = std::move(preview);
    const Outcome outcome = ReadCells(view, grid);
    preview_ = {};
    return outcome;
}

// Two slots that no view being read writes into, for the view's cells and its preview;
// nothing when fewer are free.
std::optional<exchange::SlottedView> RasterSession::InFreeSlots(
    const exchange::ViewRequest& view) const {
    std::vector<int> free;
    for (std::size_t slot = 0; slot < slotWritten_.size(); ++slot) {
        if (!slotWritten_[slot]) {
            free.push_back(static_cast<int>(slot));
        }
    }
    if (free.size() < 2) {
        return std::nullopt;
    }
    return exchange::SlottedView{view, free[0], free[1]};
}

RasterSession::Outcome RasterSession::ReadCells(const exchange::ViewRequest& view,
                                                data::ElevationGridCells& grid) {
    if (const Outcome started = Start(); started.kind != Outcome::Kind::Done) {
        return started;
    }
    const auto slotted = InFreeSlots(view);
    if (!slotted) {
        return {Outcome::Kind::Failed,
                QStringLiteral("every grid shared with the converter is still being written")};
    }
    previewSlot_ = slotted->previewSlot;
    // Marked until the answer is taken: a view asked for meanwhile (from a handler run by the
    // wait) writes into other slots, or is refused.
    const SlotsWritten marked(slotWritten_, *slotted);
    process_->write(QByteArray::fromStdString(exchange::SlottedViewRequestLine(*slotted) + '\n'));
    const Outcome outcome = Wait(Awaiting::Cells);
    if (outcome.kind == Outcome::Kind::Done && !SharedMemoryWhole()) {
        Cancel();
        return {Outcome::Kind::Failed,
                QStringLiteral("the converter changed the size of the memory it shares with the "
                               "viewer, and was ended")};
    }
    if (outcome.kind != Outcome::Kind::Done) {
        return outcome;
    }
    const int slot = slotted->cellsSlot;
    const std::span<const std::int32_t, data::GridCellCount> cells(SlotCells(slot),
                                                                   data::GridCellCount);
    const std::span<const std::uint8_t, data::GridCellCount> flags(SlotFlags(slot),
                                                                   data::GridCellCount);
    grid.Assign(cells, flags);
    return outcome;
}

RasterSession::Outcome RasterSession::ReadProfile(const exchange::ProfileRequest& request,
                                                  ProfileAnswer& profile) {
    if (!process_ || process_->state() != QProcess::Running) {
        return {Outcome::Kind::Failed, QStringLiteral("the raster is no longer open")};
    }
    profile_ = {};
    process_->write(QByteArray::fromStdString(exchange::SharedProfileRequestLine(request) + '\n'));
    const Outcome outcome = Wait(Awaiting::Profile);
    if (outcome.kind == Outcome::Kind::Done) {
        profile = std::move(profile_);
    }
    profile_ = {};
    return outcome;
}

bool RasterSession::RequestPlace(const exchange::GroundPoint& point) {
    // The child would answer a point that is not a number with `failed`, which a view waiting
    // meanwhile would take for its own answer.
    if (!process_ || process_->state() != QProcess::Running || !std::isfinite(point.x) ||
        !std::isfinite(point.y)) {
        return false;
    }
    process_->write(QByteArray::fromStdString(exchange::PlaceRequestLine(point) + '\n'));
    placesAsked_.push_back(point);
    return true;
}

bool RasterSession::RequestPixel(const exchange::RasterPixel& pixel) {
    if (!process_ || process_->state() != QProcess::Running) {
        return false;
    }
    process_->write(QByteArray::fromStdString(exchange::PixelRequestLine(pixel) + '\n'));
    pixelsAsked_.push_back(pixel);
    return true;
}

bool RasterSession::RequestRange() {
    if (!process_ || process_->state() != QProcess::Running) {
        return false;
    }
    process_->write(QByteArray::fromStdString(exchange::RangeRequestLine() + '\n'));
    return true;
}

void RasterSession::AnswerPlace(const PlaceAnswer& answer) {
    if (placeListener_) {
        placeListener_(answer);
    }
}

// The child that was asked is gone: each request still out is answered as lost, so that no one
// waits for it. The listener may ask again meanwhile; no child runs to take that.
void RasterSession::LosePlacesAsked() {
    std::deque<exchange::GroundPoint> lost;
    lost.swap(placesAsked_);
    for (const exchange::GroundPoint& point : lost) {
        AnswerPlace({{point, std::nullopt}, true});
    }
    std::deque<exchange::RasterPixel> lostPixels;
    lostPixels.swap(pixelsAsked_);
    for (const exchange::RasterPixel& pixel : lostPixels) {
        if (pixelListener_) {
            pixelListener_({{pixel, std::nullopt}, true});
        }
    }
}

// Whether the child has ended, even when the event loop has not taken its end yet (a child
// killed just before a view is asked): the wait of no time looks at the child's state.
bool RasterSession::ChildEnded() {
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(0);
}

// A child that ended while nothing waited on it (killed, or out of memory) is forgotten with
// the places asked of it, so that the next view starts a new one rather than fail.
void RasterSession::DropEndedChild() {
    process_->disconnect();
    process_.release()->deleteLater();
    LosePlacesAsked();
}

void RasterSession::Cancel() {
    cancelled_ = true;
    if (process_) {
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(-1);  // reaped before anything else starts
        process_.release()->deleteLater();
    }
    LosePlacesAsked();
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

RasterSession::Outcome RasterSession::Wait(Awaiting awaiting) {
    awaiting_ = awaiting;
    answered_ = false;
    cancelled_ = false;
    failure_.clear();
    waited_.start();
    TakeOutput();
    if (!answered_ && process_ && process_->state() != QProcess::NotRunning) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    awaiting_ = Awaiting::Nothing;
    if (cancelled_) {
        return {Outcome::Kind::Cancelled, {}};
    }
    if (answered_) {
        return {failure_.isEmpty() ? Outcome::Kind::Done : Outcome::Kind::Failed, failure_};
    }
    if (!process_) {
        return {Outcome::Kind::Failed, QStringLiteral("the converter stopped unexpectedly")};
    }
    return Ended();
}

// The child ended without answering: it did not recognise the raster, failed, or crashed.
RasterSession::Outcome RasterSession::Ended() {
    process_->waitForFinished(-1);
    const std::unique_ptr<QProcess> process = std::move(process_);
    process->disconnect();
    if (process->exitStatus() == QProcess::CrashExit) {
        return {Outcome::Kind::Failed, QStringLiteral("the converter stopped unexpectedly")};
    }
    if (process->exitCode() == exchange::ExitNotRecognised) {
        return {Outcome::Kind::NotRaster, {}};
    }
    const QString reason = LastErrorLine(*process);
    return {Outcome::Kind::Failed,
            reason.isEmpty() ? QStringLiteral("the converter stopped unexpectedly") : reason};
}

// Every whole line, whether a wait runs or not: a place's answer comes whenever the child has
// it. Only lines that answer what the wait awaits end it.
void RasterSession::TakeOutput() {
    while (process_ && process_->canReadLine()) {
        TakeLine(process_->readLine().chopped(1));
    }
}

void RasterSession::TakeLine(const QByteArray& line) {
    const auto parsed = exchange::ParseChildLine(line.toStdString());
    if (!parsed) {
        return;
    }
    std::visit(
        Visitor{
            [this](const exchange::RasterSize& size) {
                facts_.width = size.width;
                facts_.height = size.height;
            },
            [this](const exchange::GeoTransform& transform) { facts_.transform = transform; },
            [this](const exchange::Geographic& geographic) {
                facts_.geographic = geographic.geographic;
            },
            [this](const exchange::Ready&) {
                answered_ = awaiting_ == Awaiting::Facts && facts_.width > 0;
            },
            [this](const exchange::Progress& progress) { ShowProgress(progress.permille); },
            [this](const exchange::CellsFollow& follow) {
                answered_ = awaiting_ == Awaiting::Cells;
                if (follow.count != data::GridCellCount) {
                    failure_ =
                        QStringLiteral("the converter answered with %1 cells").arg(follow.count);
                }
            },
            [this](const exchange::ViewFailed& failed) {
                failure_ = QString::fromStdString(failed.reason);
                answered_ = true;
            },
            [this](const exchange::CrsName& crs) { facts_.crsName = crs.name; },
            [this](const exchange::CrsWkt& crs) { facts_.crsWkt = crs.wkt; },
            [this](const exchange::GroundUnit& ground) { facts_.groundUnit = ground.unit; },
            [this](const exchange::ElevationUnit& elevation) {
                facts_.elevationUnit = elevation.unit;
            },
            [this](const exchange::Warning& warning) { facts_.warnings.push_back(warning.text); },
            [this](const exchange::DatasetFile& file) { facts_.datasetFiles.push_back(file.path); },
            [this](const exchange::Placed& placed) {
                // The child answers in the order it was asked.
                if (!placesAsked_.empty()) {
                    placesAsked_.pop_front();
                }
                AnswerPlace({placed, false});
            },
            [this](const exchange::ProfileBegins& begins) {
                profile_ = {begins, {}};
                answered_ = awaiting_ == Awaiting::Profile && begins.count == 0;
            },
            [this](const exchange::ProfileSample& sample) {
                profile_.samples.push_back(sample);
                answered_ =
                    awaiting_ == Awaiting::Profile &&
                    profile_.samples.size() == static_cast<std::size_t>(profile_.begins.count);
            },
            [this](const exchange::PixelValue& value) {
                if (!pixelsAsked_.empty()) {
                    pixelsAsked_.pop_front();
                }
                if (pixelListener_) {
                    pixelListener_({value, false});
                }
            },
            [this](const exchange::PreviewFollows& follows) { TakePreview(follows.count); },
            // The range is read while the window is at rest: its progress moves no bar.
            [this](const exchange::RangeProgress& progress) {
                if (rangeProgressListener_) {
                    rangeProgressListener_(progress.permille);
                }
            },
            [this](const exchange::RangeAnswer& range) {
                if (rangeListener_) {
                    rangeListener_(range);
                }
            },
            [this](const exchange::SharedProfileFollows& follows) {
                TakeSharedProfile(follows.begins);
            },
        },
        *parsed);
}

// The first picture is copied: the child writes the view's own cells into another slot, and
// nothing into this one until the next view. One that comes unasked, or with a count or memory
// not the grid's, is passed over.
void RasterSession::TakePreview(std::int64_t count) {
    if (!preview_ || awaiting_ != Awaiting::Cells || count != data::GridCellCount ||
        !SharedMemoryWhole()) {
        return;
    }
    auto cells = std::make_unique<data::ElevationGridCells>();
    cells->Assign(std::span(SlotCells(previewSlot_), data::GridCellCount),
                  std::span(SlotFlags(previewSlot_), data::GridCellCount));
    const PreviewListener listener = preview_;  // a view read inside it may replace preview_
    listener(*cells);
}

// The samples stay where the child wrote them only until its next answer: they are read at
// once. One that comes unasked is passed over; one that is not as the exchange writes it fails
// the profile rather than reach the plot.
void RasterSession::TakeSharedProfile(const exchange::ProfileBegins& begins) {
    if (awaiting_ != Awaiting::Profile) {
        return;
    }
    answered_ = true;
    const auto* region = reinterpret_cast<const double*>(shared_ + kProfileAt);
    auto samples =
        SharedMemoryWhole()
            ? exchange::ReadSharedProfile(
                  std::span(region, (kSharedBytes - kProfileAt) / sizeof(double)), begins.count)
            : std::nullopt;
    if (!samples) {
        failure_ = QStringLiteral("the converter's profile could not be read");
        return;
    }
    profile_ = {begins, std::move(*samples)};
}

const std::int32_t* RasterSession::SlotCells(int slot) const {
    return reinterpret_cast<const std::int32_t*>(shared_ +
                                                 exchange::SlotOffset(slot, data::GridCellCount));
}

const std::uint8_t* RasterSession::SlotFlags(int slot) const {
    return reinterpret_cast<const std::uint8_t*>(SlotCells(slot) + data::GridCellCount);
}

void RasterSession::ShowProgress(int permille) {
    if (waited_.elapsed() >= kProgressAfterMs) {
        progress_.SetPosition(permille * (data::GridColumns - 1) / exchange::ProgressScale);
    }
}

}  // namespace window
