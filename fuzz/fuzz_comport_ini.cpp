// Any bytes as ComPort.ini: the parser must stay inside them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> file(data, data + size);
    int port = -1, speed = -1;
    CIniFile::ParseComPort(file.data(), file.size(), &port, &speed);
    // One byte less '0', plus a second digit at most: always a small number.
    if (port < -176 || port > 207 || speed < -1760 || speed > 2079) std::abort();
    CIniFile::ParseComPort(file.data(), file.size(), nullptr, &speed);
    CIniFile::ParseComPort(file.data(), file.size(), &port, nullptr);
    return 0;
}
