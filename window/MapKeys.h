#pragma once

#include <QKeySequence>
#include <functional>
#include <vector>

class QShortcut;
class QWidget;

namespace window {

// The keys that act on the map, and only while the pointer is over it: elsewhere the arrows
// stay with the control that has the focus (a slider moves by them). The arrows move the
// view a tenth of it that way, with Shift by one cell; Ctrl+Shift+C copies the place under
// the pointer.
class MapKeys {
  public:
    struct Actions {
        // Towards (x, y), each -1, 0 or 1, by one cell or by a tenth of the view.
        std::function<void(int towardsX, int towardsY, bool oneCell)> step;
        std::function<void()> copyPlace;
    };

    MapKeys(QWidget& window, Actions actions);

    // Whether the pointer is over the map: the keys act only then.
    void SetPointerOverMap(bool over);

  private:
    void Add(QWidget& window, const QKeySequence& keys, std::function<void()> action);

    Actions actions_;
    std::vector<QShortcut*> shortcuts_;  // owned by the window
};

}  // namespace window
