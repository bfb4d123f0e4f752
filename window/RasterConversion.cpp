/*
 * Runs the converter program as a child process that turns a raster into a grid file, finding it
 * beside the executable, in the build tree or on PATH. Run starts the child and spins a nested
 * event loop until it finishes. Meanwhile, each whole line of standard output moves the progress
 * bar or sets the georeferencing transform. Finished then turns the cancel flag, the exit status
 * and the exit code into an Outcome. Cancel can come from a handler run inside that loop: it sets
 * the flag and kills the child.
 */
#include "window/RasterConversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "data/ElevationState.h"

namespace window {
namespace {

constexpr char kProgram[] = "elevation-convert";
// Exit code for a source the child does not recognise as a raster; Finished maps it to NotRaster.
constexpr int kExitNotRecognised = 3;
constexpr int kProgressScale = 1000;  // the child reports thousandths

// The child's last line of standard error, without the program's name before it.
QString LastErrorLine(QProcess& process) {
    // Empty lines are skipped, so a trailing newline leaves the real last line; no output at all
    // gives an empty reason.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString line = lines.isEmpty() ? QString() : lines.last();
    const QString prefix = QStringLiteral("elevation-convert: ");
    if (line.startsWith(prefix)) {
        line.remove(0, prefix.size());
    }
    return line;
}

std::optional<GeoTransform> ParseTransform(const QByteArray& text) {
    const QList<QByteArray> fields = text.split(' ');
    GeoTransform transform{};
    if (fields.size() != static_cast<qsizetype>(transform.size())) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < transform.size(); ++i) {
        bool ok = false;
        transform[i] = fields[static_cast<qsizetype>(i)].toDouble(&ok);
        // One non-numeric, infinite or NaN entry rejects the whole transform rather than keep part
        // of it.
        if (!ok || !std::isfinite(transform[i])) {
            return std::nullopt;
        }
    }
    return transform;
}

}  // namespace

QString FindConverterProgram() {
    const QString beside = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {beside + QLatin1Char('/') + QLatin1String(kProgram),
          beside + QStringLiteral("/../converter/") + QLatin1String(kProgram)}) {
        if (QFileInfo(candidate).isExecutable()) {
            // The canonical path resolves the "/../" of the build-tree candidate.
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(QLatin1String(kProgram));
}

RasterConversion::Outcome RasterConversion::Run(const QString& source, const QString& grid) {
    if (program_.isEmpty()) {
        return {Outcome::Kind::Failed,
                QStringLiteral("it is not a grid file, and the converter %1 that reads rasters "
                               "is not installed")
                    .arg(QLatin1String(kProgram)),
                std::nullopt};
    }
    QProcess process;
    process.setProgram(program_);
    // Names as absolute paths: a source named "-b" must not read as an option.
    process.setArguments({QStringLiteral("--for-viewer"), QStringLiteral("-q"),
                          QFileInfo(source).absoluteFilePath(),
                          QFileInfo(grid).absoluteFilePath()});
    // A child that reads standard input gets end of file at once instead of blocking.
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    // Both connections use the loop as context, so they are dropped when the loop is destroyed at
    // the end of Run.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                     [this] { TakeProgressLines(); });
    // Reset before each start so that an earlier run's cancel or transform does not carry into
    // this outcome.
    cancelled_ = false;
    transform_.reset();
    process.start();
    if (!process.waitForStarted(-1)) {
        return {
            Outcome::Kind::Failed,
            QStringLiteral("the converter could not be started (%1)").arg(process.errorString()),
            std::nullopt};
    }
    // process_ is set only while the loop runs: Cancel outside a run only sets the flag, and
    // TakeProgressLines, called only from the loop, never sees it null.
    process_ = &process;
    loop.exec();
    process.waitForFinished(-1);  // a killed child is reaped before its folder goes
    process_ = nullptr;
    return Finished(process);
}

void RasterConversion::Cancel() {
    cancelled_ = true;
    if (process_ != nullptr) {
        process_->kill();
    }
}

void RasterConversion::TakeProgressLines() {
    // Only whole lines are taken; a partial line stays buffered until more output arrives.
    while (process_->canReadLine()) {
        const QByteArray line = process_->readLine().trimmed();
        if (line.startsWith("progress ")) {
            // mid(9) skips "progress ". The value is clamped to 0..1000, then scaled onto the
            // bar's columns: with 1001 columns, "progress 500" gives 500 * 1000 / 1000 = 500.
            const int done = std::clamp(line.mid(9).toInt(), 0, kProgressScale);
            progress_.SetPosition(done * (data::GridColumns - 1) / kProgressScale);
        } else if (line.startsWith("geotransform ")) {
            // A later geotransform line replaces an earlier one, and one that fails to parse
            // clears it.
            transform_ = ParseTransform(line.mid(13));
        }
    }
}

RasterConversion::Outcome RasterConversion::Finished(QProcess& process) const {
    // Cancellation is checked before the exit status, so a child killed by Cancel is reported as
    // Cancelled rather than as a crash.
    if (cancelled_) {
        return {Outcome::Kind::Cancelled, {}, std::nullopt};
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        return {Outcome::Kind::Failed, QStringLiteral("the converter stopped unexpectedly"),
                std::nullopt};
    }
    if (process.exitCode() == 0) {
        return {Outcome::Kind::Converted, {}, transform_};
    }
    if (process.exitCode() == kExitNotRecognised) {
        return {Outcome::Kind::NotRaster, {}, std::nullopt};
    }
    // Any other non-zero exit code gives the child's last error line as the reason, which may be
    // empty.
    return {Outcome::Kind::Failed, LastErrorLine(process), std::nullopt};
}

}  // namespace window
