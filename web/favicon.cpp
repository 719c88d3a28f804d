#include "favicon.h"

#include <cstdint>

namespace web {

namespace {

constexpr int kSide = 16;

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The thermometer: a red bulb at the bottom and its column in a light
// tube, on a transparent ground. ARGB.
std::uint32_t Pixel(int x, int y) {
    const int dx = x - 7, dy = y - 12;  // the bulb's centre, y downwards
    const int bulb = dx * dx + dy * dy;
    if (bulb <= 6) return 0xFFD32F2F;
    if (bulb <= 12) return 0xFF5F6B7A;
    if (x >= 6 && x <= 8 && y >= 1 && y <= 10) {
        if (x == 7 && y >= 5) return 0xFFD32F2F;
        return x == 7 && y > 1 ? 0xFFF4F6F8 : 0xFF5F6B7A;
    }
    if (x >= 10 && x <= 12 && y >= 2 && y <= 9 && y % 2 == 0) return 0xFF5F6B7A;  // the scale
    return 0;
}

std::string Draw() {
    const std::uint32_t pixels = kSide * kSide * 4;
    const std::uint32_t mask = kSide * 4;  // one bit a pixel, rows padded to 32 bits
    const std::uint32_t image = 40 + pixels + mask;
    std::string ico;
    Put16(ico, 0);  // the icon directory
    Put16(ico, 1);
    Put16(ico, 1);
    ico += static_cast<char>(kSide);  // its one entry
    ico += static_cast<char>(kSide);
    ico += '\0';
    ico += '\0';
    Put16(ico, 1);
    Put16(ico, 32);
    Put32(ico, image);
    Put32(ico, 22);
    Put32(ico, 40);  // the bitmap's header: twice the height, for the mask below
    Put32(ico, kSide);
    Put32(ico, 2 * kSide);
    Put16(ico, 1);
    Put16(ico, 32);
    Put32(ico, 0);
    Put32(ico, pixels + mask);
    for (int k = 0; k < 4; ++k) Put32(ico, 0);
    for (int y = kSide - 1; y >= 0; --y)  // rows bottom up, BGRA
        for (int x = 0; x < kSide; ++x) Put32(ico, Pixel(x, y));
    ico.append(mask, '\0');  // the alpha channel decides
    return ico;
}

}  // namespace

const std::string& FaviconIco() {
    static const std::string ico = Draw();
    return ico;
}

}  // namespace web
