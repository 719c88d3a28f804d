#pragma once

#include <string>

#include "channels.h"
#include "speedlist.h"

// ComPort.ini and Color.ini in the current working directory.
//
// ComPort.ini is one UTF-16LE line with no terminator:
//   "[ComSettings] ComPort = P BaudRate = S   "
// Readers do not parse it: the port digit sits at byte 48, the speed digits
// at bytes 74 and 76. Color.ini is ten "%d \n" lines padded with zero bytes
// to 180 bytes; only its first 170 bytes are read.
//
// Every method opens, works and closes. Failures are returned as false with
// the system's reason in LastError(); the Init methods still fill defaults.
class CIniFile {
public:
    static constexpr const char* kComPortFile = "ComPort.ini";
    static constexpr const char* kColorFile = "Color.ini";
    static constexpr int kDefaultPort = 0;
    static constexpr int kDefaultSpeed = kDefaultSpeedIndex;
    static constexpr unsigned long kDefaultColors[kChannelCount] = {
        0, 255, 65280, 65535, 16711680, 16711935, 16776960, 128, 4227200, 4227072};

    CIniFile() = default;
    virtual ~CIniFile();

    bool InitComPort(int* port, int* speed);
    bool WriteComFile(int* port, int* speed);
    bool ReadComFile(int* port, int* speed);
    bool ReadNumComPort(int* port);
    bool ReadBaudRate(int* speed);

    bool InitColor(unsigned long* colors);
    bool WriteColorFile(unsigned long* colors);
    bool ReadColorFile(unsigned long* colors);

    // Pure parts of the readers, shared with the fuzz targets.
    static void ParseComPort(const unsigned char* bytes, std::size_t size, int* port, int* speed);
    static void ParseColors(const unsigned char* bytes, std::size_t size, unsigned long* colors);

    const std::string& LastError() const { return lastError_; }

private:
    std::string lastError_;
};
