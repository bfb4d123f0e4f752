#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/WindowOperations.h"

namespace platform {

// A map surface that keeps its pixels in memory, row by row like a picture on the screen.
// Pixels never written hold `background`. Used wherever a picture is computed away from the
// screen.
class MemoryMapSurface final : public MapSurface {
  public:
    MemoryMapSurface(int width, int height, Color background)
        : width_(width), pixels_(Index(0, height), background) {}

    void SetPixel(int x, int y, Color color) override { pixels_[Index(x, y)] = color; }
    void SetBlock(int left, int top, int width, std::span<const Color> rows) override {
        auto target = pixels_.begin() + Index(left, top);
        for (auto row = rows.begin(); row != rows.end(); row += width, target += width_) {
            std::copy(row, row + width, target);
        }
    }
    void DrawInPlace(int left, int top, int /*width*/, int /*height*/,
                     const std::function<void(const PixelRows&)>& draw) override {
        draw(PixelRows{pixels_.data() + Index(left, top), width_, StoreAsIs});
    }

    Color Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    const std::vector<Color>& Pixels() const { return pixels_; }

  private:
    std::ptrdiff_t Index(int x, int y) const { return static_cast<std::ptrdiff_t>(y) * width_ + x; }

    int width_;
    std::vector<Color> pixels_;
};

}  // namespace platform
