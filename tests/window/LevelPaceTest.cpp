#include <QtTest>
#include <chrono>
#include <vector>

#include "ViewerTestMain.h"
#include "window/LevelPace.h"

using namespace std::chrono_literals;

// The pace of the sweeps against a clock the test moves: each level is held until its moment
// has passed, however the waits in between end.
class LevelPaceTest : public QObject {
    Q_OBJECT

  private slots:
    void holdsEachLevelUntilItsMomentHasPassed();
};

void LevelPaceTest::holdsEachLevelUntilItsMomentHasPassed() {
    const struct {
        const char* name;
        std::chrono::nanoseconds hold;
        std::chrono::nanoseconds longestWait;  // a wait may end early, as events arrive
        std::vector<std::chrono::nanoseconds> waits;
    } cases[] = {
        {"waits that run their course", 4ms, 1h, {4ms}},
        {"waits that end early", 4ms, 1500us, {4ms, 2500us, 1ms}},
        {"no hold", 0ns, 1h, {}},
    };
    for (const auto& c : cases) {
        auto now = std::chrono::steady_clock::time_point{};
        std::vector<std::chrono::nanoseconds> waits;
        window::LevelPace pace(
            c.hold, [&] { return now; },
            [&](std::chrono::nanoseconds time) {
                waits.push_back(time);
                now += std::min(time, c.longestWait);
            });
        const auto start = now;
        pace.HoldLevel();
        QVERIFY2(waits == c.waits, c.name);
        QVERIFY2(now - start == c.hold, c.name);
    }
}

VIEWER_TEST_MAIN(LevelPaceTest)

#include "LevelPaceTest.moc"
