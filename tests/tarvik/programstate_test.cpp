#include "programstate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

constexpr std::int64_t kFivePastNine = 1767333903;  // 2 January 2026 09:05:03 in MSK-3

TEST(ProgramState, PostStampsLineAndSetsOnlyItsOwnMark) {
    ScopedTimeZone zone("MSK-3");
    FakeClock clock(kFivePastNine);
    ProgramState state(clock);
    std::vector<std::string> heard;
    state.onPost = [&](const std::string& line, ProgramState::Severity) { heard.push_back(line); };

    state.Post(" Мониторинг остановлен", ProgramState::Severity::Info);
    EXPECT_EQ(state.pendingMessage, "09:05:03  Мониторинг остановлен");
    EXPECT_TRUE(state.infoMark);
    EXPECT_FALSE(state.errorMark);
    EXPECT_FALSE(state.warningMark);

    // A second post replaces the pending line and leaves the info mark up.
    clock.now += 2;
    state.Post(" Ошибка при обращении к порту", ProgramState::Severity::Error);
    EXPECT_EQ(state.pendingMessage, "09:05:05  Ошибка при обращении к порту");
    EXPECT_TRUE(state.errorMark);
    EXPECT_TRUE(state.infoMark);
    EXPECT_FALSE(state.warningMark);

    state.Post("x", ProgramState::Severity::Warning);
    EXPECT_TRUE(state.warningMark);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"09:05:03  Мониторинг остановлен",
                                        "09:05:05  Ошибка при обращении к порту", "09:05:05 x"}));
}

}  // namespace
