/*
 * Registers window-wide shortcuts for the four arrows, each plain and with Shift, and for
 * Ctrl+Shift+C, each calling its action; all start disabled and SetPointerOverMap switches the
 * whole set together.
 */
#include "window/MapKeys.h"

#include <QShortcut>
#include <QWidget>

namespace window {

MapKeys::MapKeys(QWidget& window, Actions actions) : actions_(std::move(actions)) {
    const struct {
        Qt::Key key;
        int towardsX, towardsY;
    } arrows[] = {
        {Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}};
    for (const auto& arrow : arrows) {
        // The flag passed to step is true only for the Shift variant of each arrow.
        for (const bool oneCell : {false, true}) {
            const QKeyCombination keys(oneCell ? Qt::ShiftModifier : Qt::NoModifier, arrow.key);
            Add(window, QKeySequence(keys),
                [this, arrow, oneCell] { actions_.step(arrow.towardsX, arrow.towardsY, oneCell); });
        }
    }
    Add(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { actions_.copyPlace(); });
    // The keys start off, so the arrows reach the focused control until the pointer is reported
    // over the map.
    SetPointerOverMap(false);
}

void MapKeys::Add(QWidget& window, const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, std::move(action));
    shortcuts_.push_back(shortcut);
}

void MapKeys::SetPointerOverMap(bool over) {
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(over);
    }
}

}  // namespace window
