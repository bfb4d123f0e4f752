#include "window/OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace window {
namespace {

// Qt's dialog reads a typed name that holds a double quote as a list of quoted names
// ("a" "b"), so `q"uo"te.txt` would open `uo`. This dialog takes one file: the typed text is
// the name, quotes and all. Names without a quote take Qt's own way, which also walks into a
// typed folder.
class SingleFileDialog final : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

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

  private:
    QString typedWithQuote_;
};

}  // namespace

bool TOpenDialog::Execute(QWidget* parent) {
    const std::optional<QString> chosen = answer_ ? answer_(FileName) : AskUser(parent);
    if (!chosen) {
        return false;
    }
    FileName = *chosen;
    return true;
}

std::optional<QString> TOpenDialog::AskUser(QWidget* parent) const {
    SingleFileDialog dialog(parent, QString(), QDir::currentPath(),
                            QStringLiteral("TXT files (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    if (!FileName.isEmpty()) {
        dialog.selectFile(FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty()) {
        return std::nullopt;
    }
    return dialog.ChosenFile();
}

}  // namespace window
