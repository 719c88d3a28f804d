#include "inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Utf16(const std::string& ascii) {
    Bytes bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

Bytes Ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const std::string kDefaultColorText =
    "0 \n255 \n65280 \n65535 \n16711680 \n16711935 \n16776960 \n128 \n4227200 \n4227072 \n";

class IniFileTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    CIniFile ini;
};

// ---- ComPort.ini ----

TEST_F(IniFileTest, MissingComPortFileGivesDefaultsAndIsCreated) {
    int port = -7, speed = -7;
    ASSERT_TRUE(ini.InitComPort(&port, &speed));
    EXPECT_EQ(port, 0);
    EXPECT_EQ(speed, 4);
    EXPECT_EQ(ReadFileBytes("ComPort.ini"), Utf16("[ComSettings] ComPort = 0 BaudRate = 4   "));
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 82u);
}

TEST_F(IniFileTest, EveryPortAndSpeedReadsBackAsWritten) {
    for (int port = 0; port <= 9; ++port) {
        for (int speed = 0; speed <= 11; ++speed) {
            SCOPED_TRACE(::testing::Message() << port << "/" << speed);
            ASSERT_TRUE(ini.WriteComFile(&port, &speed));
            int readPort = -1, readSpeed = -1, alonePort = -1, aloneSpeed = -1;
            ASSERT_TRUE(ini.ReadComFile(&readPort, &readSpeed));
            ASSERT_TRUE(ini.ReadNumComPort(&alonePort));
            ASSERT_TRUE(ini.ReadBaudRate(&aloneSpeed));
            EXPECT_EQ(readPort, port);
            EXPECT_EQ(alonePort, port);
            EXPECT_EQ(readSpeed, speed);
            EXPECT_EQ(aloneSpeed, speed);
            int initPort = -1, initSpeed = -1;
            ASSERT_TRUE(ini.InitComPort(&initPort, &initSpeed));
            EXPECT_EQ(initPort, port);
            EXPECT_EQ(initSpeed, speed);
        }
    }
}

TEST_F(IniFileTest, TwoDigitSpeedMakesLongerFileAndEveryWriteTruncates) {
    int port = 9, speed = 10;
    ASSERT_TRUE(ini.WriteComFile(&port, &speed));
    EXPECT_EQ(ReadFileBytes("ComPort.ini"), Utf16("[ComSettings] ComPort = 9 BaudRate = 10   "));
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 84u);
    speed = 4;
    ASSERT_TRUE(ini.WriteComFile(&port, &speed));
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 82u);
    int readSpeed = -1;
    ASSERT_TRUE(ini.ReadBaudRate(&readSpeed));
    EXPECT_EQ(readSpeed, 4);
}

TEST_F(IniFileTest, ReadersLookOnlyAtTheDigitPositions) {
    struct Case {
        const char* what;
        Bytes file;
        int port, speed;
    };
    Bytes noSecondDigitByte = Utf16("[ComSettings] ComPort = 2 BaudRate = 7");
    noSecondDigitByte.pop_back();  // ends at byte 75, before byte 76
    std::string relabelled = "[ComSettings] ComPort = 6 BaudRate = 11   ";
    for (std::size_t i = 0; i < relabelled.size(); ++i)
        if (i != 24 && i != 37 && i != 38) relabelled[i] = static_cast<char>('a' + i % 26);
    const Case cases[] = {
        {"labels altered", Utf16(relabelled), 6, 11},
        {"speed digit then space", Utf16("[ComSettings] ComPort = 1 BaudRate = 3   "), 1, 3},
        {"not a digit passes unchecked", Utf16("[ComSettings] ComPort = A BaudRate = 4   "), 17, 4},
        {"ends after port digit", Utf16("[ComSettings] ComPort = 7"), 7, 4},
        {"ends before byte 76", noSecondDigitByte, 2, 7},
        {"ends before port digit", Utf16("[ComSettings] ComPort"), 0, 4},
        {"empty", Bytes{}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("ComPort.ini", c.file);
        int port = -1, speed = -1;
        ASSERT_TRUE(ini.ReadComFile(&port, &speed));
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(speed, c.speed);
        // A file that opens is read, never rewritten.
        ASSERT_TRUE(ini.InitComPort(&port, &speed));
        EXPECT_EQ(ReadFileBytes("ComPort.ini"), c.file);
    }
}

TEST_F(IniFileTest, ComPortFailuresAreReportedNotThrown) {
    int port = 5, speed = 5;
    EXPECT_FALSE(ini.ReadComFile(&port, &speed));
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_EQ(port, 5);
    EXPECT_FALSE(ini.ReadNumComPort(&port));
    EXPECT_FALSE(ini.ReadBaudRate(&speed));

    // A folder in the file's place can be neither read nor written.
    std::filesystem::create_directory("ComPort.ini");
    CIniFile fresh;
    EXPECT_FALSE(fresh.WriteComFile(&port, &speed));
    EXPECT_FALSE(fresh.LastError().empty());
    EXPECT_FALSE(fresh.InitComPort(&port, &speed));
    EXPECT_EQ(port, 0);
    EXPECT_EQ(speed, 4);
}

// ---- Color.ini ----

TEST_F(IniFileTest, MissingColorFileGivesDefaultsAndIsCreated) {
    unsigned long colors[10] = {};
    ASSERT_TRUE(ini.InitColor(colors));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(colors[i], CIniFile::kDefaultColors[i]) << i;
    Bytes expected = Ascii(kDefaultColorText);
    ASSERT_EQ(expected.size(), 75u);
    expected.resize(180, 0);
    EXPECT_EQ(ReadFileBytes("Color.ini"), expected);
}

TEST_F(IniFileTest, ColorsRoundTrip) {
    unsigned long written[10] = {1, 22, 333, 0xFFFFFF, 0x408080, 0, 7, 0x80, 4227072, 9};
    ASSERT_TRUE(ini.WriteColorFile(written));
    EXPECT_EQ(ReadFileBytes("Color.ini").size(), 180u);
    unsigned long read[10] = {};
    ASSERT_TRUE(ini.ReadColorFile(read));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(read[i], written[i]) << i;
}

TEST_F(IniFileTest, ColorsAreWrittenAsSigned32BitNumbers) {
    unsigned long written[10] = {0x80000000, 0xFFFFFFFF, 0x1FFFFFFFF, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ini.WriteColorFile(written));
    Bytes expected = Ascii("-2147483648 \n-1 \n-1 \n0 \n0 \n0 \n0 \n0 \n0 \n0 \n");
    expected.resize(180, 0);
    EXPECT_EQ(ReadFileBytes("Color.ini"), expected);
}

TEST_F(IniFileTest, ColorReadingRules) {
    constexpr unsigned long K = 7;  // what the table held before the read
    struct Case {
        const char* what;
        std::string text;
        std::vector<unsigned long> expected;
    };
    std::string crlf;
    for (const char c : std::string(kDefaultColorText)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::vector<unsigned long> defaults(CIniFile::kDefaultColors, CIniFile::kDefaultColors + 10);
    const Case cases[] = {
        {"CRLF line ends", crlf, defaults},
        {"two lines keep the rest", "255 \n65280 \n", {255, 65280, K, K, K, K, K, K, K, K}},
        {"last value without space", "255 \n65280", {255, 65280, K, K, K, K, K, K, K, K}},
        {"minus and letters skipped", "-5 1A2 ", {5, 12, K, K, K, K, K, K, K, K}},
        {"empty value ends its channel", "1  3 ", {1, 0, 3, K, K, K, K, K, K, K}},
        {"empty file resets channel 1", "", {0, K, K, K, K, K, K, K, K, K}},
        {"32-bit wrap", "4294967295 4294967296 ", {4294967295ul, 0, K, K, K, K, K, K, K, K}},
        {"eleventh value ignored", "1 2 3 4 5 6 7 8 9 10 11 ", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"zeros and high bytes skipped",
         std::string("1\0\xff"
                     "2 3",
                     6),
         {12, 3, K, K, K, K, K, K, K, K}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("Color.ini", Ascii(c.text));
        std::vector<unsigned long> colors(10, K);
        ASSERT_TRUE(ini.ReadColorFile(colors.data()));
        EXPECT_EQ(colors, c.expected);
    }
}

TEST_F(IniFileTest, ColorBytesBeyond170AreNotRead) {
    Bytes file(168, 0);
    const Bytes tail = Ascii(
        "12"
        "3 45 ");  // bytes 168-169 are "12"
    file.insert(file.end(), tail.begin(), tail.end());
    WriteFileBytes("Color.ini", file);
    unsigned long colors[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(ini.InitColor(colors));
    EXPECT_EQ(colors[0], 12u);
    EXPECT_EQ(colors[1], 9u);
}

TEST_F(IniFileTest, ColorFailuresAreReportedNotThrown) {
    unsigned long colors[10] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_FALSE(ini.ReadColorFile(colors));
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_EQ(colors[0], 5u);

    std::filesystem::create_directory("Color.ini");
    CIniFile fresh;
    EXPECT_FALSE(fresh.WriteColorFile(colors));
    EXPECT_FALSE(fresh.InitColor(colors));
    EXPECT_FALSE(fresh.LastError().empty());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(colors[i], CIniFile::kDefaultColors[i]) << i;
}

}  // namespace
