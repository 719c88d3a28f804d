#pragma once

#include <string>

// The three forms a Russian noun takes after a number: 1, 21, 31 … отсчёт;
// 2–4, 22–24 … отсчёта; 0, 5–20, 25–30 … отсчётов (11–14 take the last).
struct RussianNoun {
    const char* one;
    const char* few;
    const char* many;
};

// The form of noun that agrees with count.
const char* RussianPlural(long long count, const RussianNoun& noun);
// "41 отсчёт": the count and the form that agrees with it.
std::string CountOf(long long count, const RussianNoun& noun);
