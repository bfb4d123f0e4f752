#include "window/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

namespace window {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetWholeText(const QString& text) {
    whole_ = text;
    setToolTip(whole_);
    ShowElided();
}

// The width the text has: the contents without the margins and the indent on the text's side.
void ElidedLabel::ShowElided() {
    const int width = contentsRect().width() - 2 * margin() - std::max(indent(), 0);
    setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, std::max(width, 0)));
}

// One line's height, and no width of the text's own: the layout gives the label its width.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + 2 * margin()};
}

QSize ElidedLabel::sizeHint() const {
    return minimumSizeHint();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ShowElided();
    }
}

}  // namespace window
