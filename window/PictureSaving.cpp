/*
 * Saves the map as a georeferenced picture, and saves single files whole, without replacing the
 * open grid's or raster's own files. TargetFor turns the chosen name into the picture's name, its
 * world file and its .aux.xml sidecar, each with links followed. RefuseTarget rejects any of them
 * that would overwrite a kept file or one another. ReplaceQuestion words the confirmation for what
 * already stands there. SavePicture then encodes the picture, stages every new file, commits them
 * and removes stale companions. TSaveDialog keeps one dialog for the whole run, and a test can
 * answer its two questions through answer_ and confirm_.
 */
#include "window/PictureSaving.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/ElevationState.h"
#include "data/OutputTarget.h"
#include "data/WholeFile.h"
#include "window/FormSurface.h"
#include "window/LocalName.h"
#include "window/MessageBox.h"
#include "window/OpenDialog.h"

namespace window {
namespace {

// A picture format that Qt writes, and the suffix of its world file: the first and last letters
// of the picture's suffix and a w, as GIS tools look for it.
struct PictureFormat {
    // Lower case: FormatOf compares it with the name's lowered suffix, and the same string is
    // looked up among Qt's writable formats.
    const char* suffix;
    const char* qtName;
    const char* worldSuffix;
};
constexpr PictureFormat kFormats[] = {
    {"png", "PNG", "pgw"},  {"jpg", "JPEG", "jgw"},  {"jpeg", "JPEG", "jgw"},
    {"tif", "TIFF", "tfw"}, {"tiff", "TIFF", "tfw"}, {"bmp", "BMP", "bpw"},
};

QString SuffixOf(const QString& name) {
    return QFileInfo(name).suffix();
}

// The format that the name's suffix asks for, when Qt writes it here (TIFF needs a plugin).
const PictureFormat* FormatOf(const QString& name) {
    // Lowered, so "MAP.PNG" finds the png entry; a suffix that is listed but has no writer here
    // yields nullptr, as an unlisted one does.
    const QString suffix = SuffixOf(name).toLower();
    for (const PictureFormat& format : kFormats) {
        if (suffix == QLatin1String(format.suffix) &&
            QImageWriter::supportedImageFormats().contains(format.suffix)) {
            return &format;
        }
    }
    return nullptr;
}

QString WithPngSuffix(const QString& name) {
    const QString suffix = SuffixOf(name);
    // "map" becomes "map.png" and "map.gif" becomes "map." plus "png", the old suffix chopped.
    return (suffix.isEmpty() ? name + QLatin1Char('.') : name.chopped(suffix.size())) +
           QStringLiteral("png");
}

// The world file's name: the picture's, its suffix replaced, in the suffix's case (a link's
// target may have none: then the world file's suffix is added).
QString WorldFileName(const QString& picture, const PictureFormat& format) {
    // The world file's case follows a suffix that has letters and no lower-case ones: "DEM.TIF"
    // gives "DEM.TFW", while "dem.Tif" or a suffix of digits alone gives the lower-case suffix.
    const QString suffix = SuffixOf(picture);
    const QString world = QLatin1String(format.worldSuffix);
    const QString stem =
        suffix.isEmpty() ? picture + QLatin1Char('.') : picture.chopped(suffix.size());
    return stem +
           (suffix == suffix.toUpper() && suffix != suffix.toLower() ? world.toUpper() : world);
}

// The name with its links resolved by data::FollowLinks, back in Qt's form; writes go to this
// name.
QString Followed(const QString& name) {
    return NameFromLocal(data::FollowLinks(LocalName(name)));
}

bool Exists(const QString& name) {
    struct stat status {};
    // stat follows links, so a link that names nothing counts as absent here; Stands is what sees
    // it.
    return ::stat(LocalName(name).c_str(), &status) == 0;
}

// Whether anything stands at the name itself, a link that names nothing included.
bool Stands(const QString& name) {
    struct stat status {};
    return ::lstat(LocalName(name).c_str(), &status) == 0;
}

std::string Lowered(std::string text) {
    // Only ASCII letters are lowered, whatever the locale, so bytes of other letters compare as
    // they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// Whether `file` lies in the raster's folder and carries its name (dem.tif: dem, dem.*), as
// the files of its dataset do. Letter case aside: GDAL looks for DEM.TFW as well. The raster is
// taken as named and with its links followed, since GDAL looks beside the name it is given.
bool BesideWithRastersName(const std::string& file, const std::string& raster) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves the folder even when the file does not exist yet; an error leaves
    // the path as far as it got and is not reported.
    const fs::path folder = fs::weakly_canonical(fs::absolute(file).parent_path(), error);
    const std::string name = Lowered(fs::path(file).filename().string());
    // The raster is tried both as named (absolute, links kept) and with links resolved, since a
    // dataset file may sit beside either.
    for (const fs::path& named : {fs::absolute(raster), fs::weakly_canonical(raster, error)}) {
        const std::string stem = Lowered(named.stem().string());
        if (fs::weakly_canonical(named.parent_path(), error) == folder &&
            (name == stem || name.starts_with(stem + '.'))) {
            return true;
        }
    }
    return false;
}

std::optional<QString> RefusePictureFile(const QString& file,
                                         const std::vector<data::KeptFile>& kept,
                                         const origin::GridOrigin& origin) {
    const std::string local = LocalName(file);
    // The kept-file check runs first, so its reason is the one shown when both would apply.
    if (const auto refused = data::RefuseOutput(local, kept)) {
        return QString::fromStdString(*refused);
    }
    if (origin.IsRaster() && BesideWithRastersName(local, origin.source)) {
        return QStringLiteral(
            "it would be a file of the open raster's dataset (it lies beside "
            "the raster and carries its name)");
    }
    return std::nullopt;
}

QString ErrorText(int error) {
    return QString::fromStdString(data::WriteErrorText(error));
}

// One file of a save: its bytes written whole beside it, or the errno of why they could not be.
int Stage(const QString& file, const QByteArray& bytes, std::vector<data::StagedFile>& staged) {
    std::optional<data::StagedFile> written;
    // A zero result means the bytes are staged and the entry is appended; the caller commits
    // staged entries later, so nothing is replaced here.
    const int error = data::StagedFile::Stage(
        LocalName(file), std::string_view(bytes.constData(), bytes.size()), written);
    if (error == 0) {
        staged.push_back(std::move(*written));
    }
    return error;
}

// The reason for a file beside the picture that could not be written: the picture was not
// saved either.
QString BesideNotWritten(const QString& role, const QString& file, int error) {
    return QStringLiteral("its %1 \"%2\" cannot be written (%3), so nothing was saved")
        .arg(role, ShownName(file), ErrorText(error));
}

// A file left beside the picture that would place it wrongly: the name is removed, never what a
// link there names.
std::optional<QString> RemoveStale(const QString& named, const QString& role) {
    // unlink removes the name itself, a link included, never its target; ENOENT means nothing
    // stood there and is no failure.
    if (::unlink(LocalName(named).c_str()) != 0 && errno != ENOENT) {
        return QStringLiteral("the %1 \"%2\" that stood beside it cannot be removed: %3")
            .arg(role, ShownName(named), ErrorText(errno));
    }
    return std::nullopt;
}

std::optional<QByteArray> Encoded(const QImage& picture, const QByteArray& format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory first, so an encoder failure happens before any file is
    // staged.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format.constData())) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

QImage MapPicture(FormSurface& surface, const data::ElevationGridCells& grid) {
    // The picture has the grid's size and starts as the surface's background, so any part the map
    // image does not cover shows that colour.
    QImage picture(data::GridColumns, data::GridRows, QImage::Format_ARGB32);
    picture.fill(surface.palette().color(surface.backgroundRole()));
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, surface.Map().Image(), 0, 0, data::GridColumns, data::GridRows);
    }
    // With data in every cell the alpha channel is dropped; otherwise each cell without data
    // becomes fully transparent below.
    if (grid.AllHaveData()) {
        return picture.convertToFormat(QImage::Format_RGB32);
    }
    for (int y = 0; y < data::GridRows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < data::GridColumns; ++x) {
            line[x] = grid.HasData(x, y) ? line[x] : qRgba(0, 0, 0, 0);
        }
    }
    return picture;
}

QString SidecarText(const std::string& crsWkt) {
    // The WKT is HTML-escaped so its quotes and angle brackets stay text inside the XML element.
    return QStringLiteral(
               "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"1,2\">%1</SRS>\n"
               "</PAMDataset>\n")
        .arg(QString::fromStdString(crsWkt).toHtmlEscaped());
}

QString WorldFileText(const GeoTransform& t) {
    // A world file names the centre of the top-left pixel; GDAL's transform its corner.
    const double values[6] = {
        t[1], t[4], t[2], t[5], t[0] + t[1] / 2 + t[2] / 2, t[3] + t[4] / 2 + t[5] / 2};
    QString text;
    for (const double value : values) {
        // Seventeen significant digits let each double be read back unchanged.
        text += QString::number(value, 'g', 17) + QLatin1Char('\n');
    }
    return text;
}

PictureTarget TargetFor(const QString& chosen) {
    // A name whose suffix names no writable format gets .png, so a format is found for it below.
    const QString name = FormatOf(chosen) != nullptr ? chosen : WithPngSuffix(chosen);
    const QString picture = Followed(name);
    // Through a link to a name that is no picture's, the name chosen says.
    const PictureFormat* format = FormatOf(picture);
    if (format == nullptr) {
        format = FormatOf(name);
    }
    const QString world = WorldFileName(picture, *format);
    const QString sidecar = picture + QStringLiteral(".aux.xml");
    // world and sidecar hold the companions' names with links followed (where they are written);
    // worldNamed and sidecarNamed hold them as they stand beside the picture (what a stale one is
    // removed as).
    return PictureTarget{name,  picture, format->qtName, Followed(world), Followed(sidecar),
                         world, sidecar};
}

// The files on the map that no save may replace: the file itself and its dataset's.
static std::vector<data::KeptFile> KeptFilesOf(const origin::GridOrigin& origin) {
    std::vector<data::KeptFile> kept;
    // A map opened from no file has an empty source and adds no entry for itself.
    if (!origin.source.empty()) {
        kept.push_back({origin.source, origin.IsRaster() ? "the open raster itself"
                                                         : "the open grid file itself"});
    }
    if (origin.IsRaster()) {
        for (const std::string& file : origin.raster->datasetFiles) {
            kept.push_back({file, "a file of the open raster's dataset"});
        }
    }
    return kept;
}

QString FollowedName(const QString& name) {
    return Followed(name);
}

std::optional<QString> RefuseSingleFile(const QString& file, const origin::GridOrigin& origin) {
    return RefusePictureFile(file, KeptFilesOf(origin), origin);
}

std::optional<QString> SaveWholeFile(const QString& file, const QByteArray& bytes) {
    std::vector<data::StagedFile> staged;
    if (const int error = Stage(file, bytes, staged); error != 0) {
        return ErrorText(error);
    }
    if (const int error = staged.front().Commit(); error != 0) {
        return ErrorText(error);
    }
    return std::nullopt;
}

std::optional<QString> RefuseTarget(const PictureTarget& target, const origin::GridOrigin& origin) {
    // Each later file is checked against a list that grows, so the world file may not land on the
    // picture, and the sidecar on neither.
    std::vector<data::KeptFile> kept = KeptFilesOf(origin);
    if (const auto refused = RefusePictureFile(target.picture, kept, origin)) {
        return refused;
    }
    // Equal followed names mean both names lead to the same file, which one write would overwrite
    // with the other.
    if (target.world == target.picture) {
        return QStringLiteral("its world file \"%1\" is a link to the picture itself")
            .arg(ShownName(target.world));
    }
    kept.push_back({LocalName(target.picture), "the picture itself"});
    if (const auto refused = RefusePictureFile(target.world, kept, origin)) {
        return QStringLiteral("its world file \"%1\": %2").arg(ShownName(target.world), *refused);
    }
    if (target.sidecar == target.world) {
        return QStringLiteral("its sidecar \"%1\" is a link to its world file")
            .arg(ShownName(target.sidecar));
    }
    kept.push_back({LocalName(target.world), "its world file"});
    if (const auto refused = RefusePictureFile(target.sidecar, kept, origin)) {
        return QStringLiteral("its sidecar \"%1\": %2").arg(ShownName(target.sidecar), *refused);
    }
    return std::nullopt;
}

static std::optional<QString> PictureAndWorldQuestion(const PictureTarget& target,
                                                      bool georeferenced) {
    const bool picture = Exists(target.picture);
    // A world file counts as present when its target exists or when anything stands at its own
    // name, a link to nothing included, since that name is removed when no placement is written.
    const bool world = Exists(target.world) || Stands(target.worldNamed);
    const QString p = ShownName(target.picture);
    // A world file is written through a link at its name, but a stale one is removed as it
    // stands.
    const QString w = ShownName(georeferenced ? target.world : target.worldNamed);
    if (picture && world) {
        return georeferenced ? QStringLiteral("Replace \"%1\" and its world file \"%2\"?").arg(p, w)
                             : QStringLiteral(
                                   "Replace \"%1\" and remove its world file \"%2\", which "
                                   "would place the new picture wrongly?")
                                   .arg(p, w);
    }
    if (picture) {
        return georeferenced ? QStringLiteral(
                                   "Replace \"%1\"? Its world file \"%2\" is "
                                   "written beside it.")
                                   .arg(p, w)
                             : QStringLiteral("Replace \"%1\"?").arg(p);
    }
    if (world) {
        return georeferenced ? QStringLiteral(
                                   "Replace the world file \"%2\" beside the new "
                                   "picture \"%1\"?")
                                   .arg(p, w)
                             : QStringLiteral(
                                   "Remove the world file \"%2\", which would place "
                                   "the new picture \"%1\" wrongly?")
                                   .arg(p, w);
    }
    return std::nullopt;
}

std::optional<QString> ReplaceQuestion(const PictureTarget& target, bool georeferenced,
                                       bool withSystem) {
    std::optional<QString> question = PictureAndWorldQuestion(target, georeferenced);
    // Without a sidecar the question is returned as it is; nullopt then means nothing stands to be
    // replaced and nothing need be asked.
    if (!Exists(target.sidecar) && !Stands(target.sidecarNamed)) {
        return question;
    }
    const QString sidecar = withSystem
                                ? QStringLiteral("Its coordinate system file \"%1\" is replaced.")
                                : QStringLiteral(
                                      "Its coordinate system file \"%1\", which would not fit "
                                      "the new picture, is removed.");
    // With no picture and no world file but a sidecar standing, and no system to write, this
    // reads: Save "x.png"? Its coordinate system file "x.png.aux.xml", which would not fit the new
    // picture, is removed.
    return (question ? *question + QLatin1Char(' ')
                     : QStringLiteral("Save \"%1\"? ").arg(ShownName(target.picture))) +
           sidecar.arg(ShownName(withSystem ? target.sidecar : target.sidecarNamed));
}

std::optional<QString> SavePicture(const QImage& picture, const PictureTarget& target,
                                   const std::optional<PicturePlace>& place) {
    const std::optional<QByteArray> bytes = Encoded(picture, target.format);
    if (!bytes) {
        return QStringLiteral("the picture cannot be encoded as %1")
            .arg(QString::fromLatin1(target.format));
    }
    // A place with an empty WKT still gets its world file; its sidecar is then removed instead of
    // written.
    const bool withSystem = place && !place->crsWkt.empty();
    // Nothing stands replaced until every new file is on the disk whole.
    std::vector<data::StagedFile> staged;
    // Picture, world file and sidecar are staged in that order; any failure returns before a
    // single commit.
    if (const int error = Stage(target.picture, *bytes, staged); error != 0) {
        return ErrorText(error);
    }
    if (place) {
        if (const int error = Stage(target.world, WorldFileText(place->transform).toUtf8(), staged);
            error != 0) {
            return BesideNotWritten(QStringLiteral("world file"), target.world, error);
        }
    }
    if (withSystem) {
        if (const int error = Stage(target.sidecar, SidecarText(place->crsWkt).toUtf8(), staged);
            error != 0) {
            return BesideNotWritten(QStringLiteral("coordinate system file"), target.sidecar,
                                    error);
        }
    }
    // Commits run in staging order and stop at the first failure, returning its reason.
    for (data::StagedFile& file : staged) {
        if (const int error = file.Commit(); error != 0) {
            return QStringLiteral("\"%1\" cannot be put in place: %2")
                .arg(ShownName(NameFromLocal(file.Target())), ErrorText(error));
        }
    }
    // Stale companions are removed only after every commit, so a failed write leaves the old ones
    // standing.
    if (!place) {
        if (auto failure = RemoveStale(target.worldNamed, QStringLiteral("world file"))) {
            return failure;
        }
    }
    if (!withSystem) {
        return RemoveStale(target.sidecarNamed, QStringLiteral("coordinate system file"));
    }
    return std::nullopt;
}

TSaveDialog::TSaveDialog() = default;
TSaveDialog::~TSaveDialog() = default;

// A test's answer_ replaces the dialog entirely; no dialog is made then.
std::optional<QString> TSaveDialog::Execute(QWidget* parent) {
    if (answer_) {
        return answer_();
    }
    if (!dialog_) {
        dialog_ = std::make_unique<CompletionHidingFileDialog>(
            parent, QStringLiteral("Save picture"), QDir::currentPath());
        dialog_->setNameFilters({QStringLiteral("PNG pictures (*.png)"),
                                 QStringLiteral("JPEG pictures (*.jpg *.jpeg)"),
                                 QStringLiteral("TIFF pictures (*.tif *.tiff)"),
                                 QStringLiteral("BMP pictures (*.bmp)")});
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        // A typed name without a suffix is given .png by the dialog.
        dialog_->setDefaultSuffix(QStringLiteral("png"));
        // The save asks itself, naming the world file beside the picture too.
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    // An accept with no file selected counts as Cancel.
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog_->selectedFiles().first();
}

bool TSaveDialog::Confirm(QWidget* parent, const QString& question) {
    if (confirm_) {
        return confirm_(question);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Save picture"), QString(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Plain text, so a file name in the question is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(question);
    // No is the default, so Enter alone replaces nothing.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace window
