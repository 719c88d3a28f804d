#include "storedhumidities.h"

void ComputeStoredHumidities(CTarvikDoc& doc, const HumidityParameters& settings, int first,
                             int last) {
    const int wet = settings.wetChannel;
    if (wet < 0 || wet >= CTarvikDoc::kChannels) return;
    const psychrometry::PsychrometerParameters psychrometer = PsychrometerOf(settings);
    const double* wetSeries = doc.Temperatures(wet);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double* temperatures = doc.Temperatures(k);
        double* humidities = doc.Humidities(k);
        for (int i = first; i < last; ++i) {
            if (temperatures[i] == CTarvikDoc::kNoValue) {
                humidities[i] = CTarvikDoc::kNoValue;
                continue;
            }
            humidities[i] =
                psychrometry::RelativeHumidity(temperatures[i], wetSeries[i], psychrometer);
        }
    }
}

double StoredDewPoint(const CTarvikDoc& doc, int k, int slot) {
    const double temperature = doc.Temperatures(k)[slot];
    const double humidity = doc.Humidities(k)[slot];
    if (!(temperature > CTarvikDoc::kNoValue) || !(humidity > CTarvikDoc::kNoValue))
        return CTarvikDoc::kNoValue;
    return psychrometry::DewPointAt(temperature, humidity).value_or(CTarvikDoc::kNoValue);
}

psychrometry::PsychrometerParameters PsychrometerOf(const HumidityParameters& settings) {
    return {static_cast<double>(settings.coefficient), static_cast<double>(settings.pressure),
            settings.iceBulb};
}
