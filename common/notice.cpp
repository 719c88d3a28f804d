#include "notice.h"

#include <cstdio>

void StderrNotice::Show(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}
