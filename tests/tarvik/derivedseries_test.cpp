// What a session derives from its store and how each stored sample reads:
// the rules of derived values, the series following an opened file or a
// restored journal, and the view of a sample channel by channel.
#include "derivedseries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "derivedvalues.h"
#include "psychrometry.h"
#include "sessionfixture.h"
#include "utf8csv.h"

namespace {

constexpr double kNone = CTarvikDoc::kNoValue;

HumidityParameters Parameters(float coefficient, float pressure, bool iceBulb = false,
                              int wetChannel = 9) {
    HumidityParameters parameters;
    parameters.wetChannel = wetChannel;
    parameters.coefficient = coefficient;
    parameters.pressure = pressure;
    parameters.iceBulb = iceBulb;
    return parameters;
}

double Psychrometer(double dry, double wet, const HumidityParameters& parameters) {
    return psychrometry::RelativeHumidity(dry, wet, derived_values::PsychrometerOf(parameters));
}

// The rules, each a row: a channel's humidity against the wet bulb, and the
// dew point and absolute humidity that humidity gives.
TEST(DerivedValues, RulesOfTheWetChannelAndOfMissingValues) {
    const HumidityParameters plain = Parameters(0.7f, 1000);
    const HumidityParameters ice = Parameters(0.7f, 1000, true);
    struct Case {
        const char* name;
        int channel;
        double dry, wet;
        HumidityParameters parameters;
        std::optional<double> humidity;  // approximately, none when empty
    };
    const Case cases[] = {
        {"dry against wet", 0, 20.0, 15.0, plain, 57.97},
        {"the wet bulb itself", 9, 15.0, 15.0, plain, std::nullopt},
        {"the wet bulb itself, iced", 9, -4.0, -4.0, ice, std::nullopt},
        {"no wet reading", 0, 20.0, kNone, plain, std::nullopt},
        {"the wet sensor missing (9999)", 0, 20.0, 9999.0, plain, std::nullopt},
        {"no dry reading", 0, kNone, 15.0, plain, std::nullopt},
        {"no wet channel", 0, 20.0, 15.0, Parameters(0.7f, 1000, false, -1), std::nullopt},
        {"a wet channel past the ten", 0, 20.0, 15.0, Parameters(0.7f, 1000, false, 10),
         std::nullopt},
        {"a coefficient that is no number", 0, 20.0, 15.0, Parameters(NAN, 1000), std::nullopt},
        {"a water bulb below freezing", 0, -2.0, -4.0, plain, 59.66},
        {"an ice bulb below freezing", 0, -2.0, -4.0, ice, 59.47},
        {"an ice bulb above freezing is wet", 0, 12.0, 8.0, ice, Psychrometer(12.0, 8.0, plain)},
        {"very dry air: 0 %", 0, 40.0, 5.0, plain, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double humidity = derived_values::Humidity(c.channel, c.dry, c.wet, c.parameters);
        if (!c.humidity) {
            EXPECT_EQ(humidity, kNone);
            EXPECT_EQ(derived_values::DewPoint(c.dry, humidity), kNone);
            EXPECT_FALSE(derived_values::AbsoluteHumidity(c.dry, humidity));
            continue;
        }
        EXPECT_NEAR(humidity, *c.humidity, 0.05);
        EXPECT_EQ(humidity, Psychrometer(c.dry, c.wet, c.parameters));
    }
}

TEST(DerivedValues, DewPointAndAbsoluteHumidityOfAHumidity) {
    struct Case {
        const char* name;
        double temperature, humidity;
        std::optional<double> dewPoint, absolute;  // approximately, none when empty
    };
    const Case cases[] = {
        {"moist air", 20.0, 57.97, 11.48, 10.03},
        {"saturated air condenses at its own temperature", 18.0, 100.0, 18.0, 15.37},
        {"0 % has no dew point", 20.0, 0.0, std::nullopt, 0.0},
        {"a negative humidity has neither", 20.0, -3.0, std::nullopt, std::nullopt},
        {"no humidity", 20.0, kNone, std::nullopt, std::nullopt},
        {"a humidity that is no number", 20.0, NAN, std::nullopt, std::nullopt},
        {"no temperature", kNone, 50.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double dewPoint = derived_values::DewPoint(c.temperature, c.humidity);
        if (c.dewPoint)
            EXPECT_NEAR(dewPoint, *c.dewPoint, 0.01);
        else
            EXPECT_EQ(dewPoint, kNone);
        const std::optional<double> absolute =
            derived_values::AbsoluteHumidity(c.temperature, c.humidity);
        ASSERT_EQ(absolute.has_value(), c.absolute.has_value());
        if (c.absolute) {
            EXPECT_NEAR(*absolute, *c.absolute, 0.01);
        }
    }
}

// A session on a scripted instrument: dry bulbs on channels 1 and 2, the
// wet bulb on channel 10 (the settings' default), the journal in the
// working folder.
class SessionDerivedTest : public SessionFixture {
protected:
    SessionDerivedTest() {
        Script({Channels({{1, 21.0f}, {2, 24.0f}, {10, 16.0f}}),
                Channels({{1, 22.0f}, {2, 23.0f}, {10, 16.5f}}),
                Channels({{1, 23.0f}, {2, 22.0f}, {10, 17.0f}})});
    }

    double Temperature(int k, int slot) const { return session->Doc().Temperatures(k)[slot]; }
    // The humidity of a dry channel in slot by the given parameters.
    double Expected(int k, int slot, const HumidityParameters& parameters) const {
        return Psychrometer(Temperature(k, slot), Temperature(9, slot), parameters);
    }
    // A crash, its journal adopted by a fresh session whose settings are
    // other ones.
    void CrashAndRestore() {
        const HumidityParameters other = Parameters(0.5f, 800);
        ASSERT_TRUE(RestoreInFreshSession(&other));
    }
    // Every derived value of the store and of each sample's view.
    struct Derived {
        std::vector<double> humidities, dewPoints;
        std::vector<std::optional<double>> viewed;
    };
    static void ExpectSame(const Derived& got, const Derived& expected) {
        EXPECT_EQ(got.humidities, expected.humidities);
        EXPECT_EQ(got.dewPoints, expected.dewPoints);
        EXPECT_EQ(got.viewed, expected.viewed);
    }
    Derived Everything() const {
        Derived all;
        for (int slot = 0; slot < session->Doc().SampleCount(); ++slot) {
            const SampleView view = session->ViewOf(slot);
            for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
                all.humidities.push_back(session->Derived().Humidities(k)[slot]);
                all.dewPoints.push_back(session->Derived().DewPoints(k)[slot]);
                all.viewed.insert(all.viewed.end(),
                                  {view[k].humidity, view[k].dewPoint, view[k].absoluteHumidity});
            }
        }
        return all;
    }

    ScopedTimeZone zone{"MSK-3"};
};

// A file opened after a run: without the wet channel no humidity anywhere
// (not the run's left behind); with it, the humidities derived with the
// parameters in force, in this session and in a fresh one alike.
TEST_F(SessionDerivedTest, AnOpenedFileHasTheHumiditiesOfItsOwnSamples) {
    ASSERT_TRUE(session->Start());
    StoreSamples(3);
    session->Stop();
    ASSERT_NE(session->Derived().Humidities(0)[0], kNone);
    const std::string dryFile = (work.Path() / "dry.kr").string();
    const std::string wetFile = (work.Path() / "wet.kr").string();
    ASSERT_TRUE(session->Save(dryFile, 0x003).ok);
    ASSERT_TRUE(session->Save(wetFile, 0x203).ok);
    const HumidityParameters inForce = Parameters(0.8f, 990);
    static_cast<HumidityParameters&>(session->Settings()) = inForce;
    session->RecordHumidity();  // the run's samples keep what they were taken with
    EXPECT_EQ(session->Derived().Humidities(0)[0], Expected(0, 0, Parameters(0.7f, 1000)));

    ASSERT_TRUE(session->Open(dryFile).ok);
    ASSERT_EQ(session->Doc().SampleCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        const SampleView view = session->ViewOf(slot);
        EXPECT_EQ(view[0].temperature, Temperature(0, slot));
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
            EXPECT_EQ(session->Derived().Humidities(k)[slot], kNone) << k;
            EXPECT_EQ(session->Derived().DewPoints(k)[slot], kNone) << k;
            EXPECT_FALSE(view[k].humidity || view[k].dewPoint || view[k].absoluteHumidity) << k;
        }
    }
    std::istringstream csv(utf8_csv::Build(session->Doc(), {0x003, true}));
    std::string row;
    std::getline(csv, row);
    ASSERT_EQ(row,
              "time,channel1,channel1_humidity,channel1_dew_point,channel2,channel2_humidity,"
              "channel2_dew_point\r");
    for (int slot = 0; slot < 3; ++slot) {
        std::getline(csv, row);
        std::vector<std::string> fields;
        std::istringstream split(row.substr(0, row.size() - 1));
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        fields.resize(7);
        EXPECT_EQ(fields,
                  (std::vector<std::string>{fields[0], fields[1], "", "", fields[4], "", ""}));
        EXPECT_FALSE(fields[1].empty() || fields[4].empty()) << row;
    }

    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "opened at the start" : "opened after the dry file");
        if (fresh) {
            session = std::make_unique<MeasuringSession>(program, line, notice, clock);
            static_cast<HumidityParameters&>(session->Settings()) = inForce;
        }
        ASSERT_TRUE(session->Open(wetFile).ok);
        for (int slot = 0; slot < 3; ++slot) {
            const SampleView view = session->ViewOf(slot);
            for (int k : {0, 1}) {
                EXPECT_EQ(session->Derived().Humidities(k)[slot], Expected(k, slot, inForce));
                EXPECT_EQ(view[k].humidity, Expected(k, slot, inForce));
                EXPECT_EQ(session->Derived().DewPoints(k)[slot],
                          derived_values::DewPoint(Temperature(k, slot), *view[k].humidity));
            }
            EXPECT_FALSE(view[9].humidity);  // the wet bulb's own
            EXPECT_EQ(session->Derived().DewPoints(9)[slot], kNone);
        }
        char expected[32];
        std::snprintf(expected, sizeof expected, ",%.4f,", Expected(0, 0, inForce));
        std::istringstream wetCsv(utf8_csv::Build(session->Doc(), {0x001, true}));
        std::getline(wetCsv, row);
        std::getline(wetCsv, row);
        EXPECT_NE(row.find(expected), std::string::npos) << row << " without " << expected;
    }
}

// Parameters changed during a run: each sample is derived with those it
// was taken with, live and after a crash's restore alike, whatever the
// restoring session's settings; the restore carries on with the last ones.
TEST_F(SessionDerivedTest, ARestoreGivesEachSampleTheHumidityItWasShownWith) {
    const HumidityParameters before = Parameters(0.7f, 1000);
    const HumidityParameters after = Parameters(0.8f, 990, true);
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    static_cast<HumidityParameters&>(session->Settings()) = after;
    session->RecordHumidity();
    StoreSamples(2);
    session->Stop();
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(session->Derived().Humidities(1)[slot],
                  Expected(1, slot, slot < 2 ? before : after))
            << slot;
    EXPECT_NE(Expected(1, 0, before), Expected(1, 0, after));
    const Derived live = Everything();

    ASSERT_NO_FATAL_FAILURE(CrashAndRestore());
    ASSERT_EQ(session->Doc().SampleCount(), 4);
    ExpectSame(Everything(), live);
    EXPECT_EQ(session->HumidityInForce(),
              (HumidityHistory{HumiditySince{0, before}, HumiditySince{2, after}}));
    EXPECT_EQ(static_cast<HumidityParameters&>(session->Settings()), after);
    EXPECT_FALSE(std::filesystem::exists(journalPath));  // adopted: deleted
}

// A reset starts the store again: what held before it goes with it.
TEST_F(SessionDerivedTest, AResetDropsTheParametersOfTheSamplesBeforeIt) {
    const HumidityParameters after = Parameters(0.8f, 990);
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    static_cast<HumidityParameters&>(session->Settings()) = after;
    session->RecordHumidity();
    StoreSamples(1);
    session->Reset();
    StoreSamples(2);
    session->Stop();
    const Derived live = Everything();

    ASSERT_NO_FATAL_FAILURE(CrashAndRestore());
    ASSERT_EQ(session->Doc().SampleCount(), 2);
    ExpectSame(Everything(), live);
    EXPECT_EQ(session->HumidityInForce(), (HumidityHistory{HumiditySince{0, after}}));
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ(session->Derived().Humidities(0)[slot], Expected(0, slot, after)) << slot;
}

// Per channel and sample: measured, held (a refused reading: the value
// before, no measurement) or absent; a humidity stands for a measurement
// only where the channel and the wet bulb were both measured.
TEST_F(SessionDerivedTest, EachChannelOfASampleIsMeasuredHeldOrAbsent) {
    using Reading = ChannelView::Reading;
    Script({Channels({{1, 21.0f}, {2, 24.0f}, {10, 16.0f}}),
            Channels({{1, 22.0f}, {2, -1000.0f}, {10, 16.5f}}),  // 2 refused
            Channels({{1, 23.0f}, {2, 22.0f}, {10, -1000.0f}}),  // the wet bulb refused
            Channels({{1, 23.5f}, {10, 17.0f}})});               // 2 silent
    struct Row {
        Reading channel1, channel2, wet;
        bool humidityMeasured1, humidityMeasured2;
    };
    const Row rows[] = {
        {Reading::Measured, Reading::Measured, Reading::Measured, true, true},
        {Reading::Measured, Reading::Held, Reading::Measured, true, false},
        {Reading::Measured, Reading::Measured, Reading::Held, false, false},
        {Reading::Measured, Reading::Absent, Reading::Measured, true, false},
    };
    std::vector<SampleView> told;
    session->onSampleStored = [&](int) { told.push_back(session->LatestView()); };
    ASSERT_TRUE(session->Start());
    StoreSamples(4);
    session->Stop();
    ASSERT_EQ(told.size(), 4u);
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const Row& e = rows[slot];
        for (const SampleView& view :
             {told[static_cast<std::size_t>(slot)], session->ViewOf(slot)}) {
            EXPECT_EQ(view.slot, slot);
            EXPECT_TRUE(view.withHumidity);
            EXPECT_EQ(view.wetChannel, 9);
            EXPECT_EQ(view[0].reading, e.channel1);
            EXPECT_EQ(view[1].reading, e.channel2);
            EXPECT_EQ(view[9].reading, e.wet);
            EXPECT_EQ(view[2].reading, Reading::Absent);
            EXPECT_FALSE(view[2].temperature || view[2].humidity);
            EXPECT_EQ(view[0].humidityMeasured, e.humidityMeasured1);
            EXPECT_EQ(view[1].humidityMeasured, e.humidityMeasured2);
            EXPECT_FALSE(view[9].humidity || view[9].dewPoint || view[9].humidityMeasured);
            // A held value is shown and derived from, but is no measurement.
            EXPECT_EQ(view[1].MeasuredTemperature().has_value(), e.channel2 == Reading::Measured);
            EXPECT_EQ(view[0].MeasuredHumidity().has_value(), e.humidityMeasured1);
            EXPECT_EQ(view[0].MeasuredDewPoint().has_value(), e.humidityMeasured1);
            EXPECT_EQ(view[0].MeasuredAbsoluteHumidity().has_value(), e.humidityMeasured1);
            EXPECT_TRUE(view[0].humidity.has_value());
        }
    }
    EXPECT_EQ(session->ViewOf(1)[1].temperature, 24.0);  // held over from sample 0
    EXPECT_EQ(session->ViewOf(2)[0].humidity, Expected(0, 2, Parameters(0.7f, 1000)));
    EXPECT_EQ(session->ViewOf(-1).slot, -1);
    EXPECT_EQ(session->ViewOf(CTarvikDoc::kSlots).slot, -1);

    // Without a wet channel (the tool without --wet) nothing is derived.
    session->Settings().wetChannel = -1;
    session->Reset();
    ASSERT_TRUE(session->Start());
    StoreSamples(1);
    const SampleView dry = session->LatestView();
    EXPECT_FALSE(dry.withHumidity);
    EXPECT_EQ(dry.wetChannel, -1);
    for (const ChannelView& channel : dry.channels)
        EXPECT_FALSE(channel.humidity || channel.dewPoint || channel.humidityMeasured);
    EXPECT_EQ(dry[9].reading, Reading::Measured);
}

}  // namespace
