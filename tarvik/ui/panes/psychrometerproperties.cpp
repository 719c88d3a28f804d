#include "psychrometerproperties.h"

#include <QComboBox>
#include <iterator>

#include "dialogtexts.h"
#include "dlgsetparametrrh.h"
#include "gridproperties.h"
#include "propertygrid.h"
#include "utf8text.h"

namespace {

constexpr const char* kGroup = "Психрометр";
constexpr const char* kModeRow = "График";
constexpr const char* kModeDescription = "Что показывает график";
// In the order of ShownQuantity.
constexpr const char* kModes[] = {"Температура", "Влажность", "Точка росы"};
constexpr const char* kPresetRow = "Психрометр";
constexpr const char* kPresetDescription =
    "Психрометрический коэффициент по вентиляции психрометра (FAO-56, WMO-No. 8)";
constexpr const char* kOwnPrefix = "Свой — ";
constexpr const char* kIceRow = "Лёд ниже 0 °C";
constexpr const char* kIceDescription = dialog_text::kIceBulb;
constexpr const char* kYes = "Да";
constexpr const char* kNo = "Нет";

QString OwnText(float coefficient) {
    return Text(kOwnPrefix) + QString::number(static_cast<double>(coefficient), 'f', 3)
                                  .replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

CPsychrometerProperties::CPsychrometerProperties(CPropertyGrid& grid, AcquisitionSettings& settings,
                                                 const GraphState& graph, QObject* parent)
    : QObject(parent), settings_(settings), graph_(graph), shown_(TextsInForce()) {
    const int group = grid.AddGroup(Text(kGroup));
    QStringList modes, presets;
    for (const char* mode : kModes) modes << Text(mode);
    for (const PsychrometerPreset& preset : kPsychrometerPresets) presets << Text(preset.name);
    auto mode = std::make_unique<COptionsProperty>(Text(kModeRow), shown_[0], modes,
                                                   Text(kModeDescription));
    auto preset = std::make_unique<COptionsProperty>(Text(kPresetRow), shown_[1], presets,
                                                     Text(kPresetDescription));
    auto ice = std::make_unique<COptionsProperty>(
        Text(kIceRow), shown_[2], QStringList{Text(kYes), Text(kNo)}, Text(kIceDescription));
    // The presets' names are sentences: the pane keeps its width and the
    // field shows their start; the list that drops down shows them whole.
    QComboBox* presetBox = preset->ComboBox();
    presetBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    presetBox->setMinimumContentsLength(12);
    presetBox->setMinimumWidth(presetBox->minimumSizeHint().width());
    rows_ = {mode.get(), preset.get(), ice.get()};
    grid.AddProperty(group, std::move(mode));
    grid.AddProperty(group, std::move(preset));
    grid.AddProperty(group, std::move(ice));
}

CPsychrometerProperties::Texts CPsychrometerProperties::TextsInForce() const {
    Texts texts;
    texts[0] = Text(kModes[static_cast<std::size_t>(graph_.shown)]);
    texts[1] = OwnText(settings_.coefficient);
    for (const PsychrometerPreset& preset : kPsychrometerPresets)
        if (preset.coefficient == settings_.coefficient) texts[1] = Text(preset.name);
    texts[2] = Text(settings_.iceBulb ? kYes : kNo);
    return texts;
}

void CPsychrometerProperties::OnSyncTick() {
    // An edit in the grid: the row's text differs from what was shown.
    const QString mode = rows_[0]->Value();
    if (mode != shown_[0] && chooseMode) {
        for (std::size_t i = 0; i < std::size(kModes); ++i)
            if (mode == Text(kModes[i])) chooseMode(static_cast<ShownQuantity>(i));
    }
    if (rows_[1]->Value() != shown_[1])
        for (const PsychrometerPreset& preset : kPsychrometerPresets)
            if (rows_[1]->Value() == Text(preset.name)) settings_.coefficient = preset.coefficient;
    if (rows_[2]->Value() != shown_[2]) settings_.iceBulb = rows_[2]->Value() == Text(kYes);

    shown_ = TextsInForce();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->Value() != shown_[i]) rows_[i]->SetValue(shown_[i]);
}
