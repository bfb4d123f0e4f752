#include "converter/ChildIdle.h"

#include <string>

#include "exchange/ViewerExchange.h"

namespace converter {

void ChildIdle::Say(const std::string& line) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ChildIdle::AskRange() {
    if (!range_) {
        range_.emplace(band_);
        progressShown_ = -1;
    }
    ++rangeAsked_;
}

bool ChildIdle::Pending() const {
    return range_.has_value() || ahead_.Pending();
}

void ChildIdle::Step() {
    if (range_) {
        StepRange();
    } else {
        ahead_.Step();
    }
}

// The range is owed to its request; reading ahead is owed to nobody.
void ChildIdle::FinishOwed() {
    while (range_) {
        StepRange();
    }
    ahead_.Drop();
}

// One strip of the range and its progress; the answer, once for each request, when it is done.
void ChildIdle::StepRange() {
    if (range_->Step()) {
        const int permille = static_cast<int>(range_->Share() * exchange::ProgressScale);
        if (permille != progressShown_) {
            progressShown_ = permille;
            Say(exchange::RangeProgressLine(permille));
        }
    }
    if (!range_->Done()) {
        return;
    }
    const RangeOutcome outcome = range_->Outcome();
    // Not `failed`, which would end whatever view the viewer waits for.
    const std::string answer =
        exchange::RangeAnswerLine(outcome.read ? outcome.range : std::nullopt);
    for (; rangeAsked_ > 0; --rangeAsked_) {
        Say(answer);
    }
    range_.reset();
}

}  // namespace converter
