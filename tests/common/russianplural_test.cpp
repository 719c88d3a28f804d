#include "russianplural.h"

#include <gtest/gtest.h>

namespace {

constexpr RussianNoun kSample = {"отсчёт", "отсчёта", "отсчётов"};

TEST(RussianPluralTest, TheFormFollowsTheLastTwoDigits) {
    struct Case {
        long long count;
        const char* expected;
    };
    for (const Case& c :
         {Case{0, "0 отсчётов"}, Case{1, "1 отсчёт"}, Case{2, "2 отсчёта"}, Case{4, "4 отсчёта"},
          Case{5, "5 отсчётов"}, Case{11, "11 отсчётов"}, Case{12, "12 отсчётов"},
          Case{14, "14 отсчётов"}, Case{21, "21 отсчёт"}, Case{22, "22 отсчёта"},
          Case{24, "24 отсчёта"}, Case{25, "25 отсчётов"}, Case{41, "41 отсчёт"},
          Case{111, "111 отсчётов"}, Case{112, "112 отсчётов"}, Case{101, "101 отсчёт"},
          Case{86399, "86399 отсчётов"}, Case{1000001, "1000001 отсчёт"}, Case{-3, "-3 отсчёта"}})
        EXPECT_EQ(CountOf(c.count, kSample), c.expected) << c.count;
}

}  // namespace
