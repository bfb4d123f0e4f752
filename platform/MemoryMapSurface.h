#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/WindowOperations.h"

namespace platform {

// A map surface that keeps its pixels in memory, column by column like the grid. Pixels never
// written hold `background`. Used wherever a picture is computed away from the screen.
class MemoryMapSurface final : public MapSurface {
  public:
    MemoryMapSurface(int width, int height, Color background)
        : height_(height), pixels_(Index(width, 0), background) {}

    void SetPixel(int x, int y, Color color) override { pixels_[Index(x, y)] = color; }
    void SetBlock(int left, int top, int width, std::span<const Color> rows) override {
        const Color* source = rows.data();
        for (int y = top; source != rows.data() + rows.size(); ++y) {
            for (int x = left; x < left + width; ++x) {
                pixels_[Index(x, y)] = *source++;
            }
        }
    }

    Color Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    const std::vector<Color>& Pixels() const { return pixels_; }

  private:
    std::ptrdiff_t Index(int x, int y) const {
        return static_cast<std::ptrdiff_t>(x) * height_ + y;
    }

    int height_;
    std::vector<Color> pixels_;
};

}  // namespace platform
