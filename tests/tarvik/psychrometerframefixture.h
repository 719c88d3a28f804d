#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "commandtable.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "testframe.h"
#include "testsupport.h"

// The whole window over an instrument used as a psychrometer: channel 1 at
// 20 °C and the wet bulb (channel 10) at 15 °C, in Moscow time, with its
// working folder, ports, journals and settings in a folder of the test's own.
class PsychrometerFrameFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kStart = 1767333930;  // 2 January 2026 09:05:30 in MSK-3

    void MakeFrame() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        frame = std::make_unique<TestFrame>(program, line, notice, clock);
        frame->MessagePane()->OnDeliveryTick();
    }
    // count more samples, the measurement started first when it is not running.
    void StoreSamples(int count) {
        if (!frame->Session().Running()) {
            sim::Options options;
            sim::Readings readings;
            readings[0] = 20.0f;
            readings[9] = 15.0f;
            options.readings = {readings};
            line.responder = InstrumentResponder(options);
            frame->Command(tarvik_command::kStartStop)->trigger();
            ASSERT_TRUE(frame->Session().Running());
        }
        const int target = frame->Session().Doc().SampleCount() + count;
        for (int i = 0; i < 8 * count && frame->Session().Doc().SampleCount() < target; ++i) {
            frame->Session().Tick();
            clock.now = kStart + ++ticks / 4;
        }
        ASSERT_EQ(frame->Session().Doc().SampleCount(), target);
    }
    QStringList Lines(const COutputList* list) const {
        frame->MessagePane()->OnDeliveryTick();
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    QStringList PaneLines() const { return Lines(frame->MessagePane()->AllMessages()); }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;  // outlives the frame and the run that holds it
    std::unique_ptr<TestFrame> frame;
    int ticks = 0;
};
