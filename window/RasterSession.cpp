#include "window/RasterSession.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <variant>

#include "data/ElevationState.h"

namespace window {
namespace {

constexpr char kProgram[] = "elevation-convert";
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
}

RasterSession::Outcome RasterSession::Start() {
    if (process_) {
        return {Outcome::Kind::Done, {}};
    }
    if (program_.isEmpty()) {
        return {Outcome::Kind::Failed,
                QStringLiteral("it is not a grid file, and the converter %1 that reads rasters "
                               "is not installed")
                    .arg(QLatin1String(kProgram))};
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program_);
    // The name as an absolute path: a source named "-b" must not read as an option.
    process_->setArguments(
        {QLatin1String(exchange::ViewerFlag), QFileInfo(source_).absoluteFilePath()});
    // The child goes with the viewer, however the viewer ends.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] {
        TakeOutput();
        if (answered_ && loop_ != nullptr) {
            loop_->quit();
        }
    });
    QObject::connect(process_.get(), &QProcess::finished, [this] {
        TakeOutput();
        if (loop_ != nullptr) {
            loop_->quit();
        }
    });
    facts_ = {};
    cellsExpected_ = -1;
    process_->start();
    if (!process_->waitForStarted(-1)) {
        const QString reason = process_->errorString();
        process_.reset();
        return {Outcome::Kind::Failed,
                QStringLiteral("the converter could not be started (%1)").arg(reason)};
    }
    return Wait(Awaiting::Facts);
}

RasterSession::Outcome RasterSession::ReadView(const exchange::ViewRequest& view,
                                               std::vector<std::int32_t>& cells) {
    if (const Outcome started = Start(); started.kind != Outcome::Kind::Done) {
        return started;
    }
    cells.assign(static_cast<std::size_t>(view.columns) * static_cast<std::size_t>(view.rows), 0);
    cells_ = &cells;
    process_->write(QByteArray::fromStdString(exchange::ViewRequestLine(view) + '\n'));
    const Outcome outcome = Wait(Awaiting::Cells);
    cells_ = nullptr;
    return outcome;
}

void RasterSession::Cancel() {
    cancelled_ = true;
    if (process_) {
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(-1);  // reaped before anything else starts
        process_.release()->deleteLater();
    }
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

void RasterSession::TakeOutput() {
    while (process_ && !answered_) {
        if (cellsExpected_ >= 0) {
            if (!TakeCells()) {
                return;
            }
        } else if (process_->canReadLine()) {
            TakeLine(process_->readLine().chopped(1));
        } else {
            return;
        }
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
                if (cells_ == nullptr ||
                    follow.count != static_cast<std::int64_t>(cells_->size())) {
                    failure_ = QStringLiteral("the converter answered out of turn");
                    answered_ = true;
                    Cancel();
                    cancelled_ = false;
                    return;
                }
                cellsExpected_ = follow.count;
                cellBytes_ = 0;
            },
            [this](const exchange::ViewFailed& failed) {
                failure_ = QString::fromStdString(failed.reason);
                answered_ = true;
            },
        },
        *parsed);
}

// The cells' bytes as they come; true when all are here.
bool RasterSession::TakeCells() {
    const qint64 total = cellsExpected_ * static_cast<qint64>(sizeof(std::int32_t));
    char* bytes = reinterpret_cast<char*>(cells_->data());
    const qint64 got = process_->read(bytes + cellBytes_, total - cellBytes_);
    if (got > 0) {
        cellBytes_ += got;
    }
    if (cellBytes_ < total) {
        return false;
    }
    cellsExpected_ = -1;
    answered_ = true;
    return true;
}

void RasterSession::ShowProgress(int permille) {
    if (waited_.elapsed() >= kProgressAfterMs) {
        progress_.SetPosition(permille * (data::GridColumns - 1) / exchange::ProgressScale);
    }
}

}  // namespace window
