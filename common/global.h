#pragma once

#include <cstdint>
#include <string>

// The program-wide record every part of a program reaches directly.
// The link bytes go into bytes 2 and 3 of every frame built; Tarvik leaves
// them at 0, the archive reader sets both to 1 before each request.
struct GlobalRecord {
    std::uint8_t linkBytes[2] = {0, 0};
    bool crosshairDrawn = false;
    std::string timeReadout;
    std::string valueReadout;
};

extern GlobalRecord theGlobal;
