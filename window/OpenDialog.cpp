#include "window/OpenDialog.h"

#include <QDir>
#include <QFileDialog>

namespace window {

bool TOpenDialog::Execute(QWidget* parent) {
    const std::optional<QString> chosen = answer_ ? answer_(FileName) : AskUser(parent);
    if (!chosen) {
        return false;
    }
    FileName = *chosen;
    return true;
}

std::optional<QString> TOpenDialog::AskUser(QWidget* parent) const {
    QFileDialog dialog(parent, QString(), QDir::currentPath(), QStringLiteral("TXT files (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    if (!FileName.isEmpty()) {
        dialog.selectFile(FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace window
