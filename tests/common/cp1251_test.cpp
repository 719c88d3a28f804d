#include "cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(Cp1251, HeaderTextsBecomeSingleBytes) {
    EXPECT_EQ(ToCp1251("Канал1;Время"),
              "\xCA\xE0\xED\xE0\xEB"
              "1;\xC2\xF0\xE5\xEC\xFF");
    EXPECT_EQ(ToCp1251("НПП «КЛВ», №5, Ёё"),
              "\xCD\xCF\xCF \xAB\xCA\xCB\xC2\xBB, \xB9"
              "5, \xA8\xB8");
    EXPECT_EQ(ToCp1251("a\xE2\x82x"), "a??x");  // a cut sequence costs one '?' a byte
    EXPECT_EQ(ToCp1251("\xC0\xAF"), "?");       // overlong '/' is no character
    EXPECT_EQ(ToCp1251("中"), "?");
}

// Every character up to U+22FF agrees with the C library's converter.
TEST(Cp1251, AgreesWithIconvTable) {
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char32_t cp = 1; cp < 0x2300; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string in = Utf8(cp);
        char out[8] = {};
        char* inPtr = in.data();
        char* outPtr = out;
        size_t inLeft = in.size(), outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool known = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const std::string expected = known ? std::string(out, outPtr) : std::string("?");
        ASSERT_EQ(ToCp1251(Utf8(cp)), expected) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
    iconv_close(cd);
}

}  // namespace
