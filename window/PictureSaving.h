#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace window {

class CompletionHidingFileDialog;

class FormSurface;

// Where a picture's pixels lie on the ground, as GDAL gives it: the top-left corner's x and y,
// and the steps of a pixel to the right and downwards.
using GeoTransform = std::array<double, 6>;

// The map as the screen shows it now: its 492 x 563 device pixels, the drawn ones over the
// window's background.
QImage MapPicture(FormSurface& surface);

// The six lines of a world file for a picture placed by `transform` (centres of pixels).
QString WorldFileText(const GeoTransform& transform);

// Writes the picture as a PNG, atomically, and with a transform also its world file beside it
// (the name's suffix made .pgw). Returns the reason of a failure, or nothing.
std::optional<QString> SavePicture(const QImage& picture, const QString& path,
                                   const std::optional<GeoTransform>& transform);

// Qt's own save dialog for a PNG picture, kept for the whole run like the Open dialog. A test
// answers it through AnswerWith.
class TSaveDialog {
  public:
    using Answer = std::function<std::optional<QString>()>;

    TSaveDialog();
    TSaveDialog(const TSaveDialog&) = delete;
    TSaveDialog& operator=(const TSaveDialog&) = delete;
    ~TSaveDialog();

    // The name chosen, or nothing for Cancel.
    std::optional<QString> Execute(QWidget* parent);
    void AnswerWith(Answer answer) { answer_ = std::move(answer); }

  private:
    Answer answer_;
    std::unique_ptr<CompletionHidingFileDialog> dialog_;
};

}  // namespace window
