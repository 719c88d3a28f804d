#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "channels.h"

class QCheckBox;

// "Параметры сохранения": which channels go into a measurement file. The
// boxes start from the input mask; OK writes bits 0-9 of the output mask
// from them and leaves its other bits alone. The close box and Esc cancel
// and leave the output mask untouched.
class CDlgSavePreview : public QDialog {
    Q_OBJECT

public:
    static constexpr int kOk = 1;
    // Control numbers of the boxes for channels 1..10.
    static constexpr std::array<int, 10> kChannelBoxes = {1022, 1032, 1033, 1034, 1035,
                                                          1036, 1037, 1038, 1039, 1040};

    explicit CDlgSavePreview(QWidget* parent = nullptr);

    void SetMasks(std::int32_t inputMask, std::uint32_t& outputMask);

private:
    void OnOk();

    std::array<QCheckBox*, kChannelCount> boxes_{};
    std::uint32_t* outputMask_ = nullptr;
};
