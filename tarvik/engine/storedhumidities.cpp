#include "storedhumidities.h"

#include "tools.h"

void ComputeStoredHumidities(CTarvikDoc& doc, const HumidityParameters& settings, int first,
                             int last) {
    const int wet = settings.wetChannel;
    if (wet < 0 || wet >= CTarvikDoc::kChannels) return;
    const CTools tools;
    const double* wetSeries = doc.Temperatures(wet);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double* temperatures = doc.Temperatures(k);
        double* humidities = doc.Humidities(k);
        for (int i = first; i < last; ++i) {
            if (temperatures[i] == CTarvikDoc::kNoValue) {
                humidities[i] = CTarvikDoc::kNoValue;
                continue;
            }
            humidities[i] = tools.RelativeHumidity(temperatures[i], wetSeries[i],
                                                   static_cast<double>(settings.coefficient),
                                                   static_cast<double>(settings.pressure));
        }
    }
}
