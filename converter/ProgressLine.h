#pragma once

#include <cstdio>

namespace converter {

// The "reading: N%" line that a long conversion keeps rewriting on a terminal. It ends itself
// at 100%; End ends a line left open, so that an error said after it stands on a line of its
// own.
class ProgressLine {
  public:
    explicit ProgressLine(std::FILE* stream) : stream_(stream) {}

    void Show(double done) {
        const int percent = static_cast<int>(done * 100);
        if (percent != shown_) {
            shown_ = percent;
            open_ = percent < 100;
            std::fprintf(stream_, "\rreading: %3d%%%s", percent, open_ ? "" : "\n");
        }
    }

    void End() {
        if (open_) {
            std::fputc('\n', stream_);
            open_ = false;
        }
    }

  private:
    std::FILE* stream_;
    int shown_ = -1;
    bool open_ = false;
};

}  // namespace converter
