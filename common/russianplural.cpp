#include "russianplural.h"

const char* RussianPlural(long long count, const RussianNoun& noun) {
    const long long n = count < 0 ? -(count % 100) : count % 100;
    if (n >= 11 && n <= 14) return noun.many;
    switch (n % 10) {
        case 1:
            return noun.one;
        case 2:
        case 3:
        case 4:
            return noun.few;
        default:
            return noun.many;
    }
}

std::string CountOf(long long count, const RussianNoun& noun) {
    return std::to_string(count) + " " + RussianPlural(count, noun);
}
