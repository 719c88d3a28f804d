#pragma once

// Run behaviour proven on both lines: the scripted one and the real port on
// the simulator. Each test program instantiates the suite with its fixture,
// which offers StartInstrument(options) and RequestsSent().

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runfixture.h"

template <class Fixture>
class RunOnEitherLine : public Fixture {};

TYPED_TEST_SUITE_P(RunOnEitherLine);

TYPED_TEST_P(RunOnEitherLine, AnsweringInstrumentGivesOneSamplePerPeriod) {
    sim::Options options;
    options.readings = {Channels({{1, 21.5f}, {10, 18.25f}}), Channels({{1, 22.5f}, {10, 19.0f}})};
    this->StartInstrument(options);
    std::vector<int> stored;
    this->run.onSampleStored = [&](int slot) {
        EXPECT_EQ(this->doc.SampleCount(), slot);  // told before the count moves on
        stored.push_back(slot);
    };

    this->run.Start();
    ASSERT_TRUE(this->run.Running());
    EXPECT_EQ(this->program.pendingMessage, "09:05:30  Запущен мониторинг");
    EXPECT_TRUE(this->program.infoMark);

    for (int period = 0; period < 3; ++period) {
        this->Tick(4);
        EXPECT_EQ(this->doc.SampleCount(), period + 1);
        EXPECT_EQ(this->run.FailureCount(), 0);
        EXPECT_FALSE(this->run.AwaitingReply());
    }
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(this->doc.TimeStamps()[i], kStart + i);
    EXPECT_EQ(this->Temperature(1, 0), 21.5);
    EXPECT_EQ(this->Temperature(10, 1), 19.0);
    EXPECT_EQ(this->Temperature(1, 2), 21.5);
    EXPECT_EQ(this->readings.presentMask, 0x201);

    // Stop and start again: the samples follow the stored ones.
    this->run.Stop();
    EXPECT_FALSE(this->run.Running());
    EXPECT_EQ(this->program.pendingMessage, "09:05:32  Мониторинг остановлен");
    this->settings.pollingPeriod = 2;
    this->run.Start();
    ASSERT_TRUE(this->run.Running());
    this->Tick(8 * 2);
    EXPECT_EQ(this->doc.SampleCount(), 5);
    EXPECT_EQ(this->doc.TimeStamps()[4] - this->doc.TimeStamps()[3], 2);
    EXPECT_TRUE(this->notice.texts.empty());
    EXPECT_FALSE(this->program.errorMark);
}

TYPED_TEST_P(RunOnEitherLine, SilentInstrumentEndsRunOnTenthFailedRead) {
    sim::Options options;
    options.silent = true;
    this->StartInstrument(options);
    std::size_t noticesAtStopPost = 0;
    this->run.onSampleStored = [](int) { ADD_FAILURE() << "no sample without a reply"; };
    ASSERT_TRUE(this->run.Start());
    this->program.onPost = [&](const std::string&, ProgramState::Severity) {
        noticesAtStopPost = this->notice.texts.size();
    };

    int ticks = 0;
    while (this->run.Running() && ticks < 20) {
        this->Tick();
        ++ticks;
    }
    EXPECT_FALSE(this->run.Running());
    // Four ticks per period, one of them a period start that reads nothing:
    // the tenth read comes on tick 14.
    EXPECT_EQ(ticks, 14);
    EXPECT_EQ(this->run.FailureCount(), 10);
    EXPECT_EQ(this->notice.texts, std::vector<std::string>{"Ошибка связи с устройством"});
    EXPECT_EQ(noticesAtStopPost, 1u);  // the message box comes first
    EXPECT_EQ(this->program.pendingMessage.substr(9), " Мониторинг остановлен");
    // Every empty read but the last sent the request again at once, besides
    // the four period starts.
    EXPECT_EQ(this->RequestsSent(), 4 + 9);
    EXPECT_EQ(this->doc.SampleCount(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(RunOnEitherLine, AnsweringInstrumentGivesOneSamplePerPeriod,
                            SilentInstrumentEndsRunOnTenthFailedRead);
