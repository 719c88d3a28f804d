// `klv7306 monitor --reconnect` on a line that misbehaves for minutes: one
// loss line, one return line once a valid reply has come, reopening tries
// backing off from 3 s to once a minute, and a dead port's error told once.
#include <gtest/gtest.h>

#include "instrumentresponder.h"
#include "monitorrig.h"

namespace {

using std::chrono::seconds;

class LinkKeeping : public ::testing::Test {
protected:
    // Steps for the given time; the times of the port's opens on the way.
    std::vector<std::chrono::steady_clock::time_point> StepFor(seconds time) {
        std::vector<std::chrono::steady_clock::time_point> opens;
        const auto end = rig.now + time;
        while (rig.now < end) {
            const int before = rig.line.opens;
            EXPECT_TRUE(rig.Step());
            if (rig.line.opens != before) opens.push_back(rig.now);
        }
        return opens;
    }

    ScopedTimeZone tz{"UTC"};
    MonitorRig rig{{"--reconnect", "--format", "influx"}};
};

TEST_F(LinkKeeping, APortThatOpensButNeverAnswersIsOneLossBackingOff) {
    ASSERT_TRUE(rig.Begin());  // opens; nothing ever answers
    const auto start = rig.now;
    const auto opens = StepFor(seconds(600));

    const std::string log = rig.err.Text();
    EXPECT_EQ(CountOf(log, "W! link to COM1 lost"), 1u) << log;
    EXPECT_EQ(CountOf(log, "back"), 0u) << log;
    EXPECT_EQ(CountOf(log, "Ошибка связи с устройством"), 1u) << log;  // the first loss only
    EXPECT_EQ(CountOf(log, "Мониторинг остановлен"), 0u) << log;       // the run goes on
    // Each try is given ten reads (about 3 s); the first reopening comes 3 s
    // after the loss, then the wait doubles up to a minute.
    ASSERT_GE(opens.size(), 8u);
    EXPECT_GE(opens[0] - start, seconds(3 + 2));
    EXPECT_LE(opens[0] - start, seconds(3 + 4));
    const int waits[] = {6, 12, 24, 48, 60, 60, 60};
    for (std::size_t i = 0; i + 1 < opens.size() && i < std::size(waits); ++i) {
        const auto gap = opens[i + 1] - opens[i];
        EXPECT_GE(gap, seconds(waits[i])) << "try " << i + 1;
        EXPECT_LE(gap, seconds(waits[i] + 4)) << "try " << i + 1;
    }
    EXPECT_LE(opens.size(), 15u);

    // The instrument answers at last: one return, and storing goes on.
    rig.line.responder = InstrumentResponder({});
    StepFor(seconds(65));
    EXPECT_GE(rig.session->Stored(), 1);
    const std::string after = rig.err.Text();
    EXPECT_EQ(CountOf(after, "I! link to COM1 back"), 1u) << after;
    EXPECT_EQ(CountOf(after, "lost"), 1u) << after;
}

TEST_F(LinkKeeping, ALineThatDiesMidRunIsOneLossAndOneReturn) {
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(2));
    rig.line.FailLine();  // reads and writes move nothing until reopened
    StepFor(seconds(120));
    EXPECT_EQ(CountOf(rig.err.Text(), "lost"), 1u) << rig.err.Text();
    EXPECT_EQ(CountOf(rig.err.Text(), "Мониторинг остановлен"), 0u) << rig.err.Text();
    // The port's own error texts: one between two valid replies.
    rig.session->PortError("WF error 5\n");
    rig.session->PortError("WF error 5\n");
    EXPECT_EQ(CountOf(rig.err.Text(), "WF error 5"), 1u) << rig.err.Text();

    const long before = rig.session->Stored();
    ASSERT_TRUE(rig.RunSamples(2, 400));  // the reopened port answers again
    EXPECT_EQ(CountOf(rig.err.Text(), "I! link to COM1 back"), 1u) << rig.err.Text();
    EXPECT_GT(rig.session->Stored(), before);
}

// Outside the quiet of a lost link the port's errors are told, once until a
// valid reply comes.
TEST(PortErrors, ToldOnceBetweenValidReplies) {
    MonitorRig rig({"--format", "influx"});
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin());
    for (int i = 0; i < 5; ++i) rig.session->PortError("WF error 5\n");
    EXPECT_EQ(CountOf(rig.err.Text(), "E! WF error 5\n"), 1u) << rig.err.Text();
    ASSERT_TRUE(rig.RunSamples(1));
    rig.session->PortError("WF error 5\n");
    EXPECT_EQ(CountOf(rig.err.Text(), "E! WF error 5\n"), 2u) << rig.err.Text();
}

}  // namespace
