// Any bytes as Color.ini: the parser writes ten colours and no more.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> file(data, data + size);
    // Exactly ten slots on the heap: an eleventh write is caught.
    std::vector<unsigned long> colors(10, 0xABCDEFul);
    CIniFile::ParseColors(file.data(), file.size(), colors.data());
    for (unsigned long c : colors)
        if (c > 0xFFFFFFFFul) std::abort();  // values stay 32-bit
    return 0;
}
