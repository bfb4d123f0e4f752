#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/ElevationState.h"
#include "origin/GridOrigin.h"

class QWidget;

namespace window {

class CompletionHidingFileDialog;

class FormSurface;

// Where a picture's pixels lie on the ground, as GDAL gives it: the top-left corner's x and y,
// and the steps of a pixel to the right and downwards.
using GeoTransform = std::array<double, 6>;

// The map as the screen shows it now: its 492 x 563 device pixels, the drawn ones over the
// window's background; a cell without data in `grid` is transparent.
QImage MapPicture(FormSurface& surface, const data::ElevationGridCells& grid);

// GDAL's sidecar of a picture that records its coordinate system, which a world file cannot.
QString SidecarText(const std::string& crsWkt);

// The six lines of a world file for a picture placed by `transform` (centres of pixels).
QString WorldFileText(const GeoTransform& transform);

// Where a saved picture and its world file go, decided before anything is written.
struct PictureTarget {
    QString chosen;     // the name as chosen, or as corrected to .png
    QString picture;    // the file written: `chosen` with its symbolic links followed
    QByteArray format;  // as Qt names it: "PNG", "JPEG", "TIFF", "BMP"
    QString world;      // the world file: beside `picture`, with its links followed
    QString sidecar;    // GDAL's sidecar with the coordinate system: `picture` + .aux.xml
    // The same two as they stand beside `picture`, links not followed: a stale one is removed
    // by these names, so that a link goes and the file it names stays.
    QString worldNamed;
    QString sidecarNamed;
};

// Where the picture lies: its cells' transform and the coordinate system's WKT (empty when the
// raster has none).
struct PicturePlace {
    GeoTransform transform;
    std::string crsWkt;
};

// The target for a name chosen in the save dialog. The format follows the name of the file
// actually written (.png, .jpg or .jpeg, .tif or .tiff, .bmp, in any case, as far as Qt writes
// it here), or the name chosen when that is a link to a name of no picture's; a name with any
// other suffix, or none, is given .png instead. The world file is the picture's name with its
// format's world file suffix (.pgw, .jgw, .tfw, .bpw), so the two never share a name.
PictureTarget TargetFor(const QString& chosen);

// Why the picture may not be saved there, or nothing: the converter's output rules
// (data::RefuseOutput) for the picture and its world file, with the file on the map kept. For a
// raster that is the raster itself, every file of its dataset as the converter child lists it
// (a virtual raster's tiles), and every file beside it that carries its name (dem.tif: dem.tfw,
// dem.prj, dem.tif.aux.xml, and dem.png too), which a driver may read without listing it.
std::optional<QString> RefuseTarget(const PictureTarget& target, const origin::GridOrigin& origin);

// The question to ask before a save replaces or removes files that stand there now, naming the
// picture, its world file and its sidecar; nothing when none stands there. `georeferenced`: a
// world file is written; otherwise one that stands there is removed. `withSystem`: a sidecar
// is written; otherwise one that stands there is removed.
std::optional<QString> ReplaceQuestion(const PictureTarget& target, bool georeferenced,
                                       bool withSystem = false);

// Writes the picture in its format. With a place its world file is written beside it, and the
// sidecar when the place has a coordinate system; a world file or sidecar left there from an
// earlier picture is removed otherwise (a link as a link), since it would place this one
// wrongly. Every file is first written whole and flushed to the disk beside its target: only
// when all of them are, do they replace what stands there, so a full disk leaves every old
// file as it was. Returns the reason of a failure, naming what was not written, or nothing.
std::optional<QString> SavePicture(const QImage& picture, const PictureTarget& target,
                                   const std::optional<PicturePlace>& place);

// A file saved alone (a profile's text or plot), under the same rules as a picture: its name
// with links followed, why it may not be written there (RefuseTarget's rules for the picture),
// and the write, whole and flushed before it replaces what stands there. The reason of a
// failure, or nothing.
QString FollowedName(const QString& name);
std::optional<QString> RefuseSingleFile(const QString& file, const origin::GridOrigin& origin);
std::optional<QString> SaveWholeFile(const QString& file, const QByteArray& bytes);

// Qt's own save dialog for a picture, kept for the whole run like the Open dialog, and the
// question before files are replaced. A test answers both through AnswerWith and ConfirmWith.
class TSaveDialog {
  public:
    using Answer = std::function<std::optional<QString>()>;
    using Confirmation = std::function<bool(const QString& question)>;

    TSaveDialog();
    TSaveDialog(const TSaveDialog&) = delete;
    TSaveDialog& operator=(const TSaveDialog&) = delete;
    ~TSaveDialog();

    // The name chosen, or nothing for Cancel.
    std::optional<QString> Execute(QWidget* parent);
    // True when the user answers the question with Yes.
    bool Confirm(QWidget* parent, const QString& question);
    void AnswerWith(Answer answer) { answer_ = std::move(answer); }
    void ConfirmWith(Confirmation confirm) { confirm_ = std::move(confirm); }

  private:
    Answer answer_;
    Confirmation confirm_;
    std::unique_ptr<CompletionHidingFileDialog> dialog_;
};

}  // namespace window
