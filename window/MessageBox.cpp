#include "window/MessageBox.h"

#include "data/PrintableName.h"
#include "window/LocalName.h"

namespace window {
namespace {

// The escaped line breaks of `text` as line breaks again, a CR before one included, while
// fewer than MostReasonBreaks have been kept; `kept` counts them across the pieces of a text.
QString WithLineBreaks(QString text, int& kept) {
    static const QString kCrLf = QStringLiteral("\\x0D\\x0A");
    static const QString kLf = QStringLiteral("\\x0A");
    for (qsizetype at = text.indexOf(kLf); at >= 0 && kept < MostReasonBreaks;
         at = text.indexOf(kLf, at)) {
        const bool crBefore = at >= 4 && QStringView(text).sliced(at - 4, 8) == kCrLf;
        const qsizetype start = crBefore ? at - 4 : at;
        text.replace(start, at + kLf.size() - start, QLatin1Char('\n'));
        at = start + 1;
        ++kept;
    }
    return text;
}

}  // namespace

void ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                      const QString& text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

QString ShownName(const QString& file) {
    return QString::fromStdString(data::MessageName(LocalName(file)));
}

QString PrintableText(std::string_view text) {
    return QString::fromStdString(data::PrintableName(text));
}

QString ShownReason(const QString& reason, const QString& file) {
    const QString name = PrintableText(LocalName(file));
    QStringList pieces = name.isEmpty()
                             ? QStringList{PrintableText(reason.toStdString())}
                             : PrintableText(reason.toStdString()).split(name, Qt::KeepEmptyParts);
    int kept = 0;
    for (QString& piece : pieces) {
        piece = WithLineBreaks(piece, kept);
    }
    return pieces.join(ShownName(file));
}

}  // namespace window
