/*
 * Builds the tool-tip text and the listener that shows how much of the raster's range has been
 * read on a set of widgets.
 */
#include "window/RangeProgress.h"

#include <QPointer>
#include <utility>

namespace window {

QString RangeProgressText(int permille) {
    // Thousandths become whole percent by truncation: 405 gives 40.
    return QStringLiteral("Range of the raster: %1 % read").arg(permille / 10);
}

std::function<void(std::optional<int>)> ShowRangeProgressOn(std::vector<QWidget*> widgets) {
    struct Shown {
        QPointer<QWidget> widget;
        QString ownTip;
    };
    // Each widget's own tip is taken now, when the listener is made, and is what gets restored
    // later.
    std::vector<Shown> shown;
    for (QWidget* widget : widgets) {
        shown.push_back({widget, widget->toolTip()});
    }
    return [shown = std::move(shown)](std::optional<int> permille) {
        for (const Shown& each : shown) {
            // QPointer becomes null once a widget is destroyed, so the listener passes over
            // widgets that have gone.
            if (each.widget) {
                each.widget->setToolTip(permille ? RangeProgressText(*permille) : each.ownTip);
            }
        }
    };
}

}  // namespace window
