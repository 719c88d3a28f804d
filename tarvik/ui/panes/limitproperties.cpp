#include "limitproperties.h"

#include "windowalarms.h"
#include "gridproperties.h"
#include "limitsentry.h"
#include "panetexts.h"
#include "propertygrid.h"


namespace {

constexpr const char* kGroup = "Пределы каналов";
constexpr const char* kOn = "Включены";
constexpr const char* kOff = "Отключены";
constexpr const char* kEnabledRow = ": пределы";
constexpr const char* kTemperatureRow = ": t, °C";
constexpr const char* kHumidityRow = ": RH, %";
constexpr const char* kEnabledDescription = "Включает пределы канала для тревоги";
constexpr const char* kPairDescription =
    "Нижний и верхний пределы через «;»; пустая сторона — нет предела";
constexpr const char* kNotAPair = ": укажите пределы как «нижний; верхний»";
constexpr const char* kNotSaved = "Пределы не сохранены: ";

QString PairText(const std::string& low, const std::string& high) {
    if (low.empty() && high.empty()) return {};
    return QString::fromStdString(low + "; " + high);
}

// "lower; upper" into its two sides; false when it is no pair.
bool SplitPair(const QString& text, std::string& low, std::string& high) {
    if (text.trimmed().isEmpty()) {
        low.clear();
        high.clear();
        return true;
    }
    const QStringList sides = text.split(QLatin1Char(';'));
    if (sides.size() != 2) return false;
    low = sides[0].trimmed().toStdString();
    high = sides[1].trimmed().toStdString();
    return true;
}

}  // namespace

CLimitProperties::CLimitProperties(CPropertyGrid& grid, WindowAlarms& alarms, Notice& notice,
                                   QObject* parent)
    : QObject(parent), alarms_(alarms), notice_(notice), shown_(TextsInForce()) {
    const int group = grid.AddGroup(Text(kGroup));
    for (int k = 0; k < 10; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString name = pane_text::ChannelName(k + 1);
        auto enabled = std::make_unique<COptionsProperty>(name + Text(kEnabledRow), shown_[i][0],
                                                          QStringList{Text(kOn), Text(kOff)},
                                                          Text(kEnabledDescription));
        auto temperature = std::make_unique<COptionsProperty>(
            name + Text(kTemperatureRow), shown_[i][1], QStringList(), Text(kPairDescription));
        auto humidity = std::make_unique<COptionsProperty>(name + Text(kHumidityRow), shown_[i][2],
                                                           QStringList(), Text(kPairDescription));
        rows_[i] = {enabled.get(), temperature.get(), humidity.get()};
        grid.AddProperty(group, std::move(enabled));
        grid.AddProperty(group, std::move(temperature));
        grid.AddProperty(group, std::move(humidity));
    }
}

COptionsProperty* CLimitProperties::EnabledProperty(int channel) const {
    return rows_.at(static_cast<std::size_t>(channel - 1)).enabled;
}

COptionsProperty* CLimitProperties::TemperatureProperty(int channel) const {
    return rows_.at(static_cast<std::size_t>(channel - 1)).temperature;
}

COptionsProperty* CLimitProperties::HumidityProperty(int channel) const {
    return rows_.at(static_cast<std::size_t>(channel - 1)).humidity;
}

CLimitProperties::Texts CLimitProperties::TextsInForce() const {
    Texts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const alarm_limits::ChannelLimits& limits = alarms_.Settings().channels[i];
        const limits_entry::ChannelTexts entry = limits_entry::TextsOf(limits);
        texts[i] = {Text(limits.enabled ? kOn : kOff),
                    PairText(entry.temperatureLow, entry.temperatureHigh),
                    PairText(entry.humidityLow, entry.humidityHigh)};
    }
    return texts;
}

void CLimitProperties::Show(const Texts& texts) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].enabled->SetValue(texts[i][0]);
        rows_[i].temperature->SetValue(texts[i][1]);
        rows_[i].humidity->SetValue(texts[i][2]);
    }
    shown_ = texts;
}

void CLimitProperties::OnSyncTick() {
    if (refusing_) return;
    // Limits changed elsewhere win over an edit made within the same period.
    const Texts inForce = TextsInForce();
    if (inForce != shown_) {
        Show(inForce);
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Rows& rows = rows_[i];
        if (rows.enabled->Value() != shown_[i][0] || rows.temperature->Value() != shown_[i][1] ||
            rows.humidity->Value() != shown_[i][2]) {
            refusing_ = true;
            if (!StoreEdits()) Show(shown_);
            refusing_ = false;
            return;
        }
    }
}

bool CLimitProperties::StoreEdits() {
    alarm_limits::LimitsSettings settings = alarms_.Settings();
    for (int k = 0; k < 10; ++k) {
        const Rows& rows = rows_[static_cast<std::size_t>(k)];
        limits_entry::ChannelTexts texts;
        const QString name = pane_text::ChannelName(k + 1);
        if (!SplitPair(rows.temperature->Value(), texts.temperatureLow, texts.temperatureHigh) ||
            !SplitPair(rows.humidity->Value(), texts.humidityLow, texts.humidityHigh)) {
            notice_.Show((name + Text(kNotAPair)).toStdString());
            return false;
        }
        alarm_limits::ChannelLimits& limits = settings.channels[static_cast<std::size_t>(k)];
        const std::string problem = limits_entry::ReadChannel(k, texts, limits);
        if (!problem.empty()) {
            notice_.Show(problem);
            return false;
        }
        // Only the exact text counts as on.
        limits.enabled = rows.enabled->Value() == Text(kOn);
    }
    const std::string failed = alarms_.Apply(settings);
    if (!failed.empty()) {
        notice_.Show(kNotSaved + failed);
        return false;
    }
    Show(TextsInForce());  // as the dialog would show them: "30.5" reads "30,5"
    return true;
}
