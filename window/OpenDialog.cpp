#include "window/OpenDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "window/NameOnlyIconProvider.h"

namespace window {

// Qt's dialog reads a typed name that holds a double quote as a list of quoted names
// ("a" "b"), so `q"uo"te.txt` would open `uo`. This dialog takes one file: the typed text is
// the name, quotes and all. Names without a quote take Qt's own way, which also walks into a
// typed folder.
class SingleFileDialog final : public CompletionHidingFileDialog {
  public:
    using CompletionHidingFileDialog::CompletionHidingFileDialog;

    // The file chosen by the last accept.

    QString ChosenFile() const {
        return typedWithQuote_.isEmpty() ? selectedFiles().value(0) : typedWithQuote_;
    }

    void accept() override {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit != nullptr ? edit->text() : QString();
        if (!typed.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(typed);
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        typedWithQuote_ = path;
        QDialog::accept();
    }

    int exec() override {
        typedWithQuote_.clear();
        return QFileDialog::exec();
    }

  private:
    QString typedWithQuote_;
};

// The raster formats people's elevation models usually come in; a typed name of any kind is
// opened as well.
const QString kRasterFilter = QStringLiteral(
    "Elevation rasters (*.tif *.tiff *.hgt *.asc *.dem *.vrt *.img *.bil *.flt *.nc *.grd)");

CompletionHidingFileDialog::CompletionHidingFileDialog(QWidget* parent, const QString& caption,
                                                       const QString& directory,
                                                       const QString& filter)
    : QFileDialog(parent, caption, directory, filter) {
    setOption(QFileDialog::DontUseNativeDialog);  // Qt's own widgets, the list among them
    // The list and the name completion never read a file to show it (NameOnlyIconProvider).
    setIconProvider(&NameOnlyIconProvider::Shared());
    if (QWidget* list = CompletionList()) {
        list->installEventFilter(this);
    }
}

QWidget* CompletionHidingFileDialog::CompletionList() const {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit != nullptr && edit->completer() != nullptr ? edit->completer()->popup() : nullptr;
}

void CompletionHidingFileDialog::done(int result) {
    if (QWidget* list = CompletionList()) {
        list->hide();
    }
    QFileDialog::done(result);
}

bool CompletionHidingFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !isVisible()) {
        QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::hide,
                                  Qt::QueuedConnection);
    }
    return QFileDialog::eventFilter(watched, event);
}

bool TOpenDialog::Execute(QWidget* parent) {
    const std::optional<QString> chosen = answer_ ? answer_(FileName) : AskUser(parent);
    if (!chosen) {
        return false;
    }
    FileName = *chosen;
    return true;
}

TOpenDialog::TOpenDialog() = default;
TOpenDialog::~TOpenDialog() = default;

// One dialog serves every Open. A new one each time would come with new palettes, and the
// style caches the pixmaps it paints under keys that include the palette: each Open left
// about 20 KB of pixmaps behind that nothing would ask for again.
std::optional<QString> TOpenDialog::AskUser(QWidget* parent) {
    if (!dialog_) {
        dialog_ = std::make_unique<SingleFileDialog>(parent, QString(), QDir::currentPath());
        // The filters read by their names alone, the grid files' first; a raster of a format
        // the second does not list is found under the third.
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setNameFilters(
            {QStringLiteral("TXT files (*.txt)"), kRasterFilter, QStringLiteral("All files (*)")});
        dialog_->setAcceptMode(QFileDialog::AcceptOpen);
        dialog_->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    }
    if (!FileName.isEmpty()) {
        dialog_->selectFile(FileName);
    }
    if (dialog_->exec() != QDialog::Accepted || dialog_->ChosenFile().isEmpty()) {
        return std::nullopt;
    }
    return dialog_->ChosenFile();
}

}  // namespace window
