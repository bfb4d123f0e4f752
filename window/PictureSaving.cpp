#include "window/PictureSaving.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include "data/ElevationState.h"
#include "window/FormSurface.h"
#include "window/OpenDialog.h"

namespace window {
namespace {

std::optional<QString> WriteAtomically(const QString& path,
                                       const std::function<bool(QSaveFile&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

QString WorldFilePath(const QString& picture) {
    const QFileInfo info(picture);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".pgw"));
}

}  // namespace

QImage MapPicture(FormSurface& surface) {
    QImage picture(data::GridColumns, data::GridRows, QImage::Format_RGB32);
    picture.fill(surface.palette().color(surface.backgroundRole()));
    QPainter painter(&picture);
    painter.drawImage(0, 0, surface.Map().Image(), 0, 0, data::GridColumns, data::GridRows);
    return picture;
}

QString WorldFileText(const GeoTransform& t) {
    // A world file names the centre of the top-left pixel; GDAL's transform its corner.
    const double values[6] = {
        t[1], t[4], t[2], t[5], t[0] + t[1] / 2 + t[2] / 2, t[3] + t[4] / 2 + t[5] / 2};
    QString text;
    for (const double value : values) {
        text += QString::number(value, 'g', 17) + QLatin1Char('\n');
    }
    return text;
}

std::optional<QString> SavePicture(const QImage& picture, const QString& path,
                                   const std::optional<GeoTransform>& transform) {
    if (auto failure = WriteAtomically(
            path, [&picture](QSaveFile& file) { return picture.save(&file, "PNG"); })) {
        return failure;
    }
    if (!transform) {
        return std::nullopt;
    }
    const QByteArray world = WorldFileText(*transform).toLatin1();
    return WriteAtomically(WorldFilePath(path),
                           [&world](QSaveFile& file) { return file.write(world) == world.size(); });
}

TSaveDialog::TSaveDialog() = default;
TSaveDialog::~TSaveDialog() = default;

std::optional<QString> TSaveDialog::Execute(QWidget* parent) {
    if (answer_) {
        return answer_();
    }
    if (!dialog_) {
        dialog_ = std::make_unique<CompletionHidingFileDialog>(
            parent, QStringLiteral("Save picture"), QDir::currentPath(),
            QStringLiteral("PNG pictures (*.png)"));
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setDefaultSuffix(QStringLiteral("png"));
    }
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog_->selectedFiles().first();
}

}  // namespace window
