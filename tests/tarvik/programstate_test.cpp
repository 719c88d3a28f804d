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

// Posts wait in order until the pane takes them; a program without a pane
// keeps only the newest lines.
TEST(ProgramState, PostsQueueUntilTakenAndTheQueueIsBounded) {
    ScopedTimeZone zone("MSK-3");
    FakeClock clock(kFivePastNine);
    ProgramState state(clock);
    state.Post(" a", ProgramState::Severity::Error);
    state.Enqueue("08:00:00 kept", ProgramState::Severity::Warning);
    state.Post(" b", ProgramState::Severity::Info);
    const auto taken = state.TakePendingLines();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].text, "09:05:03  a");
    EXPECT_EQ(taken[0].severity, ProgramState::Severity::Error);
    EXPECT_EQ(taken[1].text, "08:00:00 kept");
    EXPECT_EQ(taken[1].severity, ProgramState::Severity::Warning);
    EXPECT_EQ(taken[2].text, "09:05:03  b");
    EXPECT_FALSE(state.errorMark || state.warningMark || state.infoMark);
    EXPECT_EQ(state.pendingMessage, "09:05:03  b");
    EXPECT_TRUE(state.TakePendingLines().empty());

    for (std::size_t i = 0; i < ProgramState::kMaxPendingLines + 5; ++i)
        state.Post(std::to_string(i), ProgramState::Severity::Info);
    const auto bounded = state.TakePendingLines();
    ASSERT_EQ(bounded.size(), ProgramState::kMaxPendingLines);
    EXPECT_EQ(bounded.front().text, "09:05:03 5");
    EXPECT_EQ(bounded.back().text,
              "09:05:03 " + std::to_string(ProgramState::kMaxPendingLines + 4));
}

}  // namespace
