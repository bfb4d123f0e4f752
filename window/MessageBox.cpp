#include "window/MessageBox.h"

#include "data/PrintableName.h"
#include "window/LocalName.h"

namespace window {

void ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

QString ShownName(const QString& file) {
    return QString::fromStdString(data::PrintableName(LocalName(file)));
}

}  // namespace window
