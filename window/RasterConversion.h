#pragma once

#include <QString>

#include <optional>

#include "platform/WindowOperations.h"
#include "window/PictureSaving.h"

class QProcess;

namespace window {

// The converter program beside the viewer (installed, or in the build tree), else on PATH;
// empty when there is none.
QString FindConverterProgram();

// Turns a raster into a grid file by running the converter as a child process: GDAL parses
// formats from anywhere, and a crash or a hang inside it must not take the window down. Run
// waits in a nested event loop, so the window repaints and its handlers run meanwhile; the
// progress bar follows GDAL's progress. Cancel ends the child.
class RasterConversion {
  public:
    struct Outcome {
        enum class Kind {
            Converted,  // the grid file is written
            NotRaster,  // GDAL does not recognise the file: it is for the grid reader
            Failed,     // GDAL recognised it and failed, or the converter did; `reason` says why
            Cancelled,  // ended by Cancel
        };
        Kind kind = Kind::Failed;
        QString reason;
        std::optional<GeoTransform> transform;  // where the grid's cells lie, if georeferenced
    };

    RasterConversion(QString program, platform::ProgressBar& progress)
        : program_(std::move(program)), progress_(progress) {}
    RasterConversion(const RasterConversion&) = delete;
    RasterConversion& operator=(const RasterConversion&) = delete;

    // Converts `source` into the grid file `grid` (in a private folder of the caller's).
    Outcome Run(const QString& source, const QString& grid);
    void Cancel();

  private:
    void TakeProgressLines();
    Outcome Finished(QProcess& process) const;

    QString program_;
    platform::ProgressBar& progress_;
    QProcess* process_ = nullptr;
    bool cancelled_ = false;
    std::optional<GeoTransform> transform_;
};

}  // namespace window
