#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace window {

// What the range's fields and sliders tell while the child reads the raster's own range:
// "Range of the raster: 40 % read" for 400 thousandths.
QString RangeProgressText(int permille);

// A listener for GridOpening::SetRangeProgressListener that shows the share read as the tool
// tip of `widgets` (the range's fields and sliders, where the range will land) and puts their
// own tips back when the range has come.
std::function<void(std::optional<int>)> ShowRangeProgressOn(std::vector<QWidget*> widgets);

}  // namespace window
