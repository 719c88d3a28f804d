#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "journalrestore.h"
#include "measuringsession.h"
#include "runfixture.h"

// A measuring session on a scripted instrument, its journal started in a
// fresh working folder.
class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() {
        std::string error;
        EXPECT_TRUE(session->StartJournalAt(journalPath, &error)) << error;
    }

    // The instrument's replies, one per request, cycled.
    void Script(std::vector<sim::Readings> readings) {
        sim::Options options;
        options.readings = std::move(readings);
        line.responder = InstrumentResponder(options);
    }
    // Ticks a running session until count more samples are stored.
    void StoreSamples(int count) {
        const int target = session->Doc().SampleCount() + count;
        for (int i = 0; i < 40 && session->Doc().SampleCount() < target; ++i) session->Tick();
        ASSERT_EQ(session->Doc().SampleCount(), target);
    }
    // Ends the session leaving its journal behind, as a crash would, and
    // adopts that journal in a fresh session; its settings' humidity
    // parameters are inForce, if given.
    std::optional<journal_format::Summary> RestoreInFreshSession(
        const HumidityParameters* inForce = nullptr) {
        session->KeepJournal();
        session = std::make_unique<MeasuringSession>(program, line, notice, clock);
        if (inForce) static_cast<HumidityParameters&>(session->Settings()) = *inForce;
        std::string error;
        std::optional<UnfinishedJournal> found = UnfinishedJournal::Take(journalPath, &error);
        if (!found) {
            ADD_FAILURE() << error;
            return std::nullopt;
        }
        auto restored = session->Adopt(*found, &error);
        EXPECT_TRUE(restored) << error;
        return restored;
    }

    TempWorkDir work;
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;
    const std::string journalPath = (work.Path() / "session.journal").string();
    std::unique_ptr<MeasuringSession> session =
        std::make_unique<MeasuringSession>(program, line, notice, clock);
};
