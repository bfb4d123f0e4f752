#include "converter/IdleSteps.h"

namespace converter {

void ServeBetweenSteps(RequestInput& input, const std::function<void(const std::string&)>& answer,
                       IdleWork& idle) {
    for (;;) {
        // The input is looked at before every step: a request that came during one is answered
        // before the next.
        if (idle.Pending() && !input.Waiting()) {
            idle.Step();
            continue;
        }
        const auto line = input.NextLine();
        if (!line) {
            break;
        }
        answer(*line);
    }
    idle.FinishOwed();
}

}  // namespace converter
