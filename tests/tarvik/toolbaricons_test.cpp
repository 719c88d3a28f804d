// Every icon of the tool bars and menus stands out from the bar it sits on
// in every look, the black one included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "commandtable.h"
#include "inkicon.h"
#include "paneicons.h"
#include "visualstyle.h"

// The icons live in the window library's resources.
static void LoadTarvikResources() {
    Q_INIT_RESOURCE(tarvik);
}

namespace {

// CIE L*a*b* of an sRGB colour (D65 white).
std::array<double, 3> Lab(QColor c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.redF());
    const double g = linear(c.greenF());
    const double b = linear(c.blueF());
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
                           0.2126 * r + 0.7152 * g + 0.0722 * b,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

// How far apart two colours look (CIE76): about 2 is the least an eye
// tells, 25 and more a mark one makes out at a glance.
double ColourDistance(QColor a, QColor b) {
    const std::array<double, 3> p = Lab(a);
    const std::array<double, 3> q = Lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

struct Visibility {
    int painted = 0;   // pixels of the drawing's outline
    int standing = 0;  // of them, those that stand out from the bar
};

Visibility OnBar(const QIcon& icon, QIcon::Mode mode, QColor background) {
    const QImage drawn =
        icon.pixmap(QSize(19, 18), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage onBar(drawn.size(), QImage::Format_RGB32);
    onBar.fill(background);
    QPainter painter(&onBar);
    painter.drawImage(0, 0, drawn);
    painter.end();
    const auto painted = [&drawn](int x, int y) {
        return drawn.rect().contains(x, y) && qAlpha(drawn.pixel(x, y)) >= 128;
    };
    Visibility seen;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // The outline of the drawing: what the eye needs to make out its shape.
            if (!painted(x, y) ||
                (painted(x - 1, y) && painted(x + 1, y) && painted(x, y - 1) && painted(x, y + 1)))
                continue;
            ++seen.painted;
            if (ColourDistance(onBar.pixelColor(x, y), background) >= 25.0) ++seen.standing;
        }
    return seen;
}

struct NamedIcon {
    QString name;
    QIcon icon;
};

std::vector<NamedIcon> AllIcons() {
    std::vector<NamedIcon> icons;
    for (const tarvik_command::Command& command : tarvik_command::Commands())
        if (*command.icon)
            icons.push_back({QString::fromUtf8(command.icon), InkIconFromFile(command.icon)});
    icons.push_back({"expand all", ExpandAllIcon()});
    icons.push_back({"alphabetical", AlphabeticalIcon()});
    icons.push_back({"spare 1", Spare1Icon()});
    icons.push_back({"spare 2", Spare2Icon()});
    return icons;
}

TEST(ToolBarIcons, EveryIconStandsOutInEveryLook) {
    LoadTarvikResources();
    const std::vector<NamedIcon> icons = AllIcons();
    ASSERT_GE(icons.size(), 20u);
    for (int look = tarvik_command::kFirstLook; look <= tarvik_command::kLastLook; ++look) {
        visual_style::Apply(look);
        const QPalette palette = QApplication::palette();
        // The tool bar is drawn in the window colour, a menu in the base colour.
        for (QColor bar : {palette.color(QPalette::Window), palette.color(QPalette::Base)})
            for (const NamedIcon& named : icons) {
                ASSERT_FALSE(named.icon.isNull()) << named.name.toStdString();
                // Most of its outline stands out, so its shape can be made out.
                const Visibility seen = OnBar(named.icon, QIcon::Normal, bar);
                ASSERT_GT(seen.painted, 20) << named.name.toStdString();
                EXPECT_GE(seen.standing, seen.painted * 6 / 10)
                    << named.name.toStdString() << " in look " << look << " on "
                    << bar.name().toStdString();
            }
    }
    visual_style::Apply(tarvik_command::kDefaultLook);
}

}  // namespace
