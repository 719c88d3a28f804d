// The simulator in-process, talked to through the real serial port class.
#include "simulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "instrument.h"
#include "simclient.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Two lines of readings and three requests: the third reply must carry the first line again.
TEST(SimulatorCurrentValues, RepliesWithMaskAndValuesInChannelOrderCyclingTheLines) {
    sim::Options options;
    // The braces leave each channel empty; only those assigned below count as present.
    sim::Readings first{};
    first[0] = 21.5f;
    first[2] = -3.25f;
    first[7] = 5000.0f;  // channels 1, 3 and 8: mask 0x0085
    sim::Readings second{};
    second[9] = 17.0f;
    options.readings = {first, second};
    SimSession session(options);
    ASSERT_TRUE(session.started);

    // The expected mask and values are worked out from the readings rather than written down. The
    // first line gives 0x0085 and three floats, a payload of 9 + 12 = 21 bytes; the second gives
    // 0x0200 and one float, 13 bytes.
    for (const sim::Readings* expected : {&first, &second, &first}) {
        const Bytes reply = session.client.Exchange(kCurrentValuesRequest);
        const Bytes payload = CheckedPayload(reply);
        ASSERT_FALSE(payload.empty());
        EXPECT_EQ(reply[2], 0);  // link bytes echoed
        EXPECT_EQ(payload[1], 0x05);
        std::uint16_t mask = 0;
        std::vector<float> values;
        for (std::size_t k = 0; k < 10; ++k) {
            if (!(*expected)[k]) continue;
            // Bit k stands for channel k + 1, and absent channels take no room in the payload, so
            // the position of a value depends on how many present channels come before it.
            mask = static_cast<std::uint16_t>(mask | 1u << k);
            values.push_back(*(*expected)[k]);
        }
        ASSERT_EQ(payload.size(), 9 + 4 * values.size());
        // The mask travels with its high byte first: 0x0200 arrives as 02 00.
        EXPECT_EQ(payload[7] << 8 | payload[8], mask);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(BigEndianFloat(payload, 9 + 4 * i), values[i]);
    }
    EXPECT_EQ(session.simulator.RequestsSeen(), 3);
    EXPECT_EQ(session.simulator.RepliesSent(), 3);
}

TEST(SimulatorCurrentValues, DefaultReadingsFollowTheChannelMask) {
    sim::Options options;
    options.channels = 0x0205;  // channels 1, 3 and 10
    SimSession session(options);
    ASSERT_TRUE(session.started);
    const Bytes payload = CheckedPayload(session.client.Exchange(kCurrentValuesRequest));
    ASSERT_EQ(payload.size(), 9u + 3 * 4);
    EXPECT_EQ(payload[7], 0x02);
    EXPECT_EQ(payload[8], 0x05);
    EXPECT_GT(BigEndianFloat(payload, 9), 19.0f);
    EXPECT_GT(BigEndianFloat(payload, 13), 19.0f);
    // The three values sit at offsets 9, 13 and 17 in channel order, so the last one is channel
    // 10, which must lie more than a degree below channel 1.
    EXPECT_LT(BigEndianFloat(payload, 17), BigEndianFloat(payload, 9) - 1.0f);  // wet bulb
}

TEST(SimulatorDefaults, RoomTemperaturesDriftSlowlyWithAWetBulbOnChannel10) {
    // All ten channels are on. Each step is compared with the one before, so the 0.02 limit bounds
    // the change between successive readings, while the range checks keep channels 1 to 9 from
    // wandering off over 2000 steps.
    sim::Readings previous = sim::DefaultReadings(0x3FF, 0);
    for (std::size_t n = 1; n < 2000; ++n) {
        const sim::Readings now = sim::DefaultReadings(0x3FF, n);
        for (std::size_t k = 0; k < 10; ++k) {
            ASSERT_TRUE(now[k]);
            EXPECT_NEAR(*now[k], *previous[k], 0.02f) << "channel " << k + 1 << " at " << n;
            if (k < 9) {
                EXPECT_GE(*now[k], 20.0f);
                EXPECT_LE(*now[k], 24.5f);
                EXPECT_LT(*now[9], *now[k] - 1.0f);
            }
        }
        previous = now;
    }
    const sim::Readings some = sim::DefaultReadings(0x0006, 7);
    // 0x0006 has bits 1 and 2 set, so just indexes 1 and 2, channels 2 and 3, hold a value.
    for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(some[k].has_value(), k == 1 || k == 2);
}

TEST(SimulatorDefaults, GeneratedArchivesAreMinutesApart) {
    const auto ten = sim::GenerateArchive(sim::DeviceType::Klv7306);
    ASSERT_EQ(ten.size(), 600u);
    // 08:00:00 on 15.03.24 as t0 seconds, t1 minutes, t2 hours, t3 day, t4 year, t5 month
    EXPECT_EQ(ten[0].time, (std::array<std::int8_t, 6>{0, 0, 8, 15, 24, 3}));
    // This model stores one channel per record, so ten records in a row share a time and 600
    // records span 60 minutes. Record 599 is channel 10 at 08:59.
    for (std::size_t r = 0; r < ten.size(); ++r) {
        EXPECT_EQ(ten[r].channel, static_cast<std::int8_t>(r % 10 + 1));
        EXPECT_EQ(ten[r].time, ten[r - r % 10].time);
    }
    EXPECT_EQ(ten[10].time, (std::array<std::int8_t, 6>{0, 1, 8, 15, 24, 3}));
    EXPECT_EQ(ten[599].time, (std::array<std::int8_t, 6>{0, 59, 8, 15, 24, 3}));

    const auto eight = sim::GenerateArchive(sim::DeviceType::Klv7306_8);
    ASSERT_EQ(eight.size(), 600u);
    EXPECT_EQ(eight[1].time, (std::array<std::int8_t, 6>{0, 1, 8, 15, 24, 3}));
    // Here one record holds all eight channels, so each record is a minute of its own: 599 minutes
    // after 08:00 is 9 h 59 min later, 17:59.
    EXPECT_EQ(eight[599].time, (std::array<std::int8_t, 6>{0, 59, 17, 15, 24, 3}));
    for (float value : eight[42].values) {
        EXPECT_GT(value, 19.0f);
        EXPECT_LT(value, 25.0f);
    }
}

class SimulatorArchive : public testing::TestWithParam<sim::DeviceType> {};

// Runs for both models with the same archive. Only the payload layout differs between them, so the
// checks split on the model after the common part.
TEST_P(SimulatorArchive, AnswersTheAskedRecordAndKeepsQuietBeyondTheArchive) {
    sim::Options options;
    options.device = GetParam();
    // 0x0103 records make 0x0102 the last valid index. The filler differs from the asked record,
    // so an answer from the wrong index would fail the checks.
    options.archive.resize(0x0103, sim::ArchiveRecord{.time = {1, 1, 1, 1, 1, 1}, .channel = 2});
    sim::ArchiveRecord& asked = options.archive[0x0102];
    // -7 as a signed byte is 0xF9 on the wire, which shows that the time bytes pass through
    // unchanged.
    asked.time = {30, 5, 14, 12, 11, -7};  // a byte above 127 on the wire
    asked.channel = 9;
    asked.values = {23.45671f, -1.25f, 0.0f, 1e-3f, -1000.0f, 10000.0f, 7.5f, 8.0f};
    SimSession session(options);
    ASSERT_TRUE(session.started);

    const Bytes reply = session.client.Exchange(kArchiveRequest0102);
    const Bytes payload = CheckedPayload(reply);
    ASSERT_FALSE(payload.empty());
    EXPECT_EQ(reply[2], 1);  // link bytes echoed
    EXPECT_EQ(reply[3], 1);
    EXPECT_EQ(payload[0], 0x40);
    EXPECT_EQ(payload[1], 0x06);
    // The six time bytes follow a three-byte start, at offsets 3 to 8.
    EXPECT_EQ(Bytes(payload.begin() + 3, payload.begin() + 9), (Bytes{30, 5, 14, 12, 11, 0xF9}));
    // The ten-channel model sends the channel number at 13 and a single float at 14, 18 bytes in
    // all, and takes the float from values[0]. The other model sends all eight floats from offset
    // 9, 41 bytes in all.
    if (GetParam() == sim::DeviceType::Klv7306) {
        ASSERT_EQ(payload.size(), 18u);
        EXPECT_EQ(payload[13], 9);
        EXPECT_EQ(BigEndianFloat(payload, 14), 23.45671f);
    } else {
        ASSERT_EQ(payload.size(), 41u);
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(BigEndianFloat(payload, 9 + 4 * k), asked.values[k]) << "channel " << k + 1;
    }

    // Record 0x0103 is one past the end: no answer at all.
    EXPECT_TRUE(session.client.Exchange(ArchiveRequest(0x0103)).empty());
    // The request beyond the end counts as seen, so the silence comes from the missing record and
    // not from a frame that was refused.
    EXPECT_EQ(session.simulator.RequestsSeen(), 2);
    EXPECT_EQ(session.simulator.RepliesSent(), 1);
}

// With no archive in the options the simulator serves the generated one, which is compared here
// with a fresh call of GenerateArchive. That works because the generator gives the same records
// each time. Its indexes run from 0 to 599, so 600 gets no answer.
TEST_P(SimulatorArchive, ServesTheGeneratedArchiveToItsLastRecord) {
    sim::Options options;
    options.device = GetParam();
    SimSession session(options);
    ASSERT_TRUE(session.started);
    const auto generated = sim::GenerateArchive(GetParam());
    const Bytes payload = CheckedPayload(session.client.Exchange(ArchiveRequest(599)));
    // 18 is the smaller of the two payload sizes, enough for the float at either offset.
    ASSERT_GE(payload.size(), 18u);
    EXPECT_EQ(payload[4], static_cast<std::uint8_t>(generated[599].time[1]));
    EXPECT_EQ(BigEndianFloat(payload, GetParam() == sim::DeviceType::Klv7306 ? 14 : 9),
              generated[599].values[0]);
    EXPECT_TRUE(session.client.Exchange(ArchiveRequest(600)).empty());
}

INSTANTIATE_TEST_SUITE_P(BothModels, SimulatorArchive,
                         testing::Values(sim::DeviceType::Klv7306, sim::DeviceType::Klv7306_8),
                         [](const auto& caseInfo) {
                             return caseInfo.param == sim::DeviceType::Klv7306 ? "Klv7306"
                                                                               : "Klv7306_8";
                         });

// Checks the helper against a frame written out by hand, since the archive tests depend on it for
// other record numbers.
TEST(SimulatorRequests, HelperBuildsTheWorkedArchiveRequest) {
    EXPECT_EQ(ArchiveRequest(0x0102), kArchiveRequest0102);
}

struct IgnoredFrameCase {
    const char* name;
    Bytes before;  // sent ahead of a good current-values request
};

class SimulatorIgnoredFrames : public testing::TestWithParam<IgnoredFrameCase> {};

// Only the good request is answered, and it is found behind whatever came first.
TEST_P(SimulatorIgnoredFrames, AnswersOnlyTheGoodRequest) {
    SimSession session(sim::Options{});
    ASSERT_TRUE(session.started);
    Bytes bytes = GetParam().before;
    // Both parts go out in one write, so the simulator has to find the start of the good frame by
    // itself.
    bytes.insert(bytes.end(), kCurrentValuesRequest.begin(), kCurrentValuesRequest.end());
    const Bytes reply = session.client.Exchange(bytes);
    EXPECT_EQ(ReplyKind(reply), '+');
    // A payload of 9 + 10 x 4 = 49 bytes, with a 7-byte header and a 2-byte sum, makes 58. A
    // second reply would show in the size or in the counters below.
    EXPECT_EQ(reply.size(), 58u);  // one reply, ten channels
    EXPECT_EQ(session.simulator.RequestsSeen(), 1);
    EXPECT_EQ(session.simulator.RepliesSent(), 1);
}

// The payload sum should be 0x40 + 0x05 = 0x45 and the header sum 0x200, sent as 00 02; the first
// two cases are each off by one. In CutShortFrame the header is valid (0x1FE + 20 = 0x212) and
// announces 20 bytes, but only the 11 of the good request follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorIgnoredFrames,
    testing::Values(
        IgnoredFrameCase{"WrongPayloadSum", {0xFF, 0xFF, 0, 0, 2, 0, 2, 0x40, 5, 0x46, 0}},
        IgnoredFrameCase{"WrongHeaderSum", {0xFF, 0xFF, 0, 0, 2, 1, 2, 0x40, 5, 0x45, 0}},
        IgnoredFrameCase{"Junk", {0x13, 0x00, 0xFF, 0x7E, 0x02}},
        // A header whose payload never comes: the good frame lies inside
        // what that header claims as its payload.
        IgnoredFrameCase{"CutShortFrame", {0xFF, 0xFF, 0, 0, 20, 0x12, 2}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SimulatorRequests, UnknownCommandsAreSeenButNotAnswered) {
    SimSession session(sim::Options{});
    ASSERT_TRUE(session.started);
    // Both sums are right (0x40 + 0x08 = 0x48), so the frame is accepted and counted, and only its
    // command is unknown.
    EXPECT_TRUE(session.client.Exchange({0xFF, 0xFF, 0, 0, 2, 0, 2, 0x40, 8, 0x48, 0}).empty());
    EXPECT_EQ(session.simulator.RequestsSeen(), 1);
    EXPECT_EQ(session.simulator.RepliesSent(), 0);
}

// The simulator must outlive its clients: a closed port may not end its service, and the device
// path stays the same for the next open.
TEST(SimulatorLine, ServesAClientThatClosesAndReopensThePort) {
    SimSession session(sim::Options{});
    ASSERT_TRUE(session.started);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(ReplyKind(session.client.Exchange(kCurrentValuesRequest)), '+') << run;
        session.client.Close();
        ASSERT_TRUE(session.client.Open(session.simulator.DevicePath())) << run;
    }
    EXPECT_EQ(session.simulator.RepliesSent(), 3);
}

TEST(SimulatorLine, LinkIsMadeReplacedAndRemoved) {
    TempWorkDir dir;
    const fs::path link = dir.Path() / "ports" / "deeper" / "COM1";
    fs::create_directories(link.parent_path());
    // The old link points elsewhere, so reading it back below proves that it was replaced and not
    // just found in place.
    fs::create_symlink("/dev/null", link);  // left over from an earlier run
    sim::Options options;
    options.link = link.string();
    {
        SimSession session(options);
        ASSERT_TRUE(session.started);
        EXPECT_EQ(fs::read_symlink(link), session.simulator.DevicePath());
        // The session's own client holds the device, and the second open through the link would be
        // refused while it does.
        session.client.Close();  // the port is not shared
        SimClient viaLink;
        ASSERT_TRUE(viaLink.Open(link.string()));
        EXPECT_EQ(ReplyKind(viaLink.Exchange(kCurrentValuesRequest)), '+');
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    // A missing folder is made; a plain file in the way is left alone.
    options.link = (dir.Path() / "new" / "COM2").string();
    {
        sim::Simulator simulator(options);
        std::string error;
        ASSERT_TRUE(simulator.Start(&error)) << error;
        EXPECT_TRUE(fs::is_symlink(options.link));
    }
    WriteFileBytes(dir.Path() / "COM3", {'x'});
    options.link = (dir.Path() / "COM3").string();
    // The start must fail with a message that names the path, and the file's single byte must
    // still be there afterwards.
    sim::Simulator blocked(options);
    std::string error;
    EXPECT_FALSE(blocked.Start(&error));
    EXPECT_NE(error.find("COM3"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(dir.Path() / "COM3"), Bytes{'x'});
}

}  // namespace

namespace {

// A paced line holds the reply back by the wire time of request and reply at
// the rate the client set (9600 bit/s, 10 bits a byte); the reply still
// comes whole and right.
TEST(SimulatorPacedLine, ReplyWaitsForTheWireTimeAtThePortsRate) {
    sim::Options options;
    options.paceLine = true;
    SimSession session(options);
    ASSERT_TRUE(session.started);
    // The clock starts before the request is sent, so the time measured covers both directions.
    // Only a lower bound is checked, as a busy machine may add any delay.
    const auto start = std::chrono::steady_clock::now();
    session.client.Send(kCurrentValuesRequest);
    const Bytes reply = session.client.Receive();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(reply.size(), 58u);
    EXPECT_FALSE(CheckedPayload(reply).empty());
    // (11 + 58) bytes x 10 bits / 9600 bit/s = 71.9 ms
    EXPECT_GE(took, std::chrono::microseconds(71875));
}

}  // namespace
