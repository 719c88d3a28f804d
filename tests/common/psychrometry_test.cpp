#include "psychrometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools.h"

namespace {

using namespace psychrometry;

// Magnus form over water with WMO-No. 8 (2008) Annex 4.B constants (Sonntag
// 1990), solved for the dew point: an independent reference for ours.
double MagnusDewPoint(double t, double rh) {
    const double g = std::log(rh / 100.0) + 17.62 * t / (243.12 + t);
    return 243.12 * g / (17.62 - g);
}

TEST(DewPoint, InvertsTheSaturationCurveOfTheRelativeHumidity) {
    const CTools tools;
    for (double t : {-60.0, -20.0, 0.0, 0.5, 21.3, 50.0, 99.0}) {
        SCOPED_TRACE(t);
        const auto dewPoint = DewPoint(tools.SaturationPressure(t));
        ASSERT_TRUE(dewPoint.has_value());
        EXPECT_NEAR(*dewPoint, t, 0.001);
    }
    for (double t : {-20.0, 0.0, 25.0, 50.0}) EXPECT_EQ(DewPointAt(t, 100.0), t);
}

TEST(DewPoint, AgreesWithPublishedValuesAndTheMagnusForm) {
    // PsychroLib's documentation: 25 °C at 80 % RH condenses at 21.31 °C (±0.05 K).
    EXPECT_NEAR(DewPointAt(25.0, 80.0).value(), 21.31, 0.05);
    // Within 0.1 K of the Magnus form between -20 and +50 °C (the two
    // saturation curves differ by a few tenths of a per cent).
    for (double t = -20.0; t <= 50.0; t += 5.0)
        for (double rh : {10.0, 35.0, 60.0, 95.0}) {
            SCOPED_TRACE(::testing::Message() << t << " °C " << rh << " %");
            EXPECT_NEAR(DewPointAt(t, rh).value(), MagnusDewPoint(t, rh), 0.1);
        }
}

TEST(DewPoint, NoneWithoutVapour) {
    EXPECT_FALSE(DewPoint(0.0).has_value());
    EXPECT_FALSE(DewPoint(-1.0).has_value());
    EXPECT_FALSE(DewPointAt(20.0, 0.0).has_value());
    EXPECT_FALSE(DewPointAt(20.0, std::nan("")).has_value());
    // A humidity from the no-value marker (NaN) has no dew point either.
    const CTools tools;
    EXPECT_FALSE(DewPointAt(-1000.0, tools.RelativeHumidity(-1000.0, 10.0, 0.7, 1000)).has_value());
    // A trace of vapour still has one, far below freezing.
    EXPECT_LT(DewPointAt(20.0, 0.001).value(), -60.0);
}

TEST(AbsoluteHumidity, MatchesPublishedSaturatedVapourDensity) {
    // Saturated water vapour density, CRC Handbook of Chemistry and Physics
    // ("Vapor pressure of water"), g/m³; within 0.5 %.
    struct Case {
        double t, density;
    };
    for (const Case c :
         {Case{0, 4.85}, Case{10, 9.40}, Case{20, 17.30}, Case{30, 30.38}, Case{40, 51.1}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(AbsoluteHumidity(c.t, 100.0), c.density, c.density * 0.005);
    }
    EXPECT_NEAR(AbsoluteHumidity(20.0, 50.0), 17.30 / 2, 0.05);
    EXPECT_EQ(AbsoluteHumidity(20.0, 0.0), 0.0);
}

TEST(Psychrometer, PublishedRelativeHumidities) {
    // MetPy relative_humidity_wet_psychrometric docs (±0.05 % RH) and
    // python-airsea relhumid (±0.1 % RH); the coefficient there is per K,
    // ours per 1000 K.
    struct Case {
        double pressure, dry, wet, coefficient, rh, tolerance;
    };
    const Case cases[] = {
        {1000, 19, 10, 0.621, 30.43, 0.05},
        {900, 10, 9.2, 0.799, 90.10, 0.1},
        {900, 15, 10.1, 0.799, 51.89, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dry << "/" << c.wet);
        EXPECT_NEAR(RelativeHumidity(c.dry, c.wet, {c.coefficient, c.pressure, false}), c.rh,
                    c.tolerance);
    }
}

TEST(Psychrometer, IceBulbChangesOnlyFrozenWetBulbs) {
    const CTools tools;
    // Above freezing, or with the flag off, exactly the plain computation.
    for (bool ice : {false, true})
        for (double wet : {0.0, 5.0, 15.0}) {
            EXPECT_EQ(RelativeHumidity(20.0, wet, {0.7, 1013, ice}),
                      tools.RelativeHumidity(20.0, wet, 0.7, 1013));
        }
    EXPECT_EQ(RelativeHumidity(-2.0, -5.0, {0.8, 990, false}),
              tools.RelativeHumidity(-2.0, -5.0, 0.8, 990));

    // Over ice, WMO-No. 8 Annex 4.B; the ice saturation pressures of the
    // ASHRAE Handbook (2017): 401.74 Pa at -5 °C, 103.24 Pa at -20 °C (±0.1 %).
    EXPECT_NEAR(IceSaturationPressure(-5.0), 4.0174, 4.0174e-3);
    EXPECT_NEAR(IceSaturationPressure(-20.0), 1.0324, 1.0324e-3);

    // Air saturated over ice is not saturated over water: an iced bulb at
    // the dry temperature reads about 90.7 % at -10 °C and 82 % at -20 °C
    // (ratio of the saturation pressures over ice and water, Murphy & Koop
    // 2005), where a water bulb would read 100 %.
    EXPECT_NEAR(RelativeHumidity(-10.0, -10.0, {0.7, 1000, true}), 90.7, 0.3);
    EXPECT_NEAR(RelativeHumidity(-20.0, -20.0, {0.7, 1000, true}), 82.0, 0.5);

    // The psychrometer equation with the ice coefficient 5.75e-4 per K for
    // an Assmann coefficient of 6.53e-4: dry -2, ice bulb -4, 1000 hPa.
    const double e = IceSaturationPressure(-4.0) - 0.575 * 2.0;
    EXPECT_NEAR(RelativeHumidity(-2.0, -4.0, {0.653, 1000, true}),
                e / tools.SaturationPressure(-2.0) * 100.0, 1e-9);
    // Limits and the no-value marker behave as in the plain computation.
    EXPECT_EQ(RelativeHumidity(-2.0, -30.0, {0.7, 1000, true}), 0.0);
    EXPECT_TRUE(std::isnan(RelativeHumidity(-1000.0, -5.0, {0.7, 1000, true})));
}

}  // namespace
