#include "paneicons.h"

#include "inkicon.h"

namespace {

// Two folded-open groups: a minus box with rows under it, twice.
constexpr const char* kExpandAllSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<g fill="none" stroke="currentColor" stroke-width="1">
<rect x="1.5" y="1.5" width="5" height="5"/><path d="M3 4h2"/>
<path d="M8 4.5h7M8 7.5h5"/>
<rect x="1.5" y="9.5" width="5" height="5"/><path d="M3 12h2"/>
<path d="M8 12.5h7M8 15.5h5"/></g></svg>)";

// "А" over "Я" beside a downward arrow.
constexpr const char* kAlphabeticalSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<g fill="none" stroke="currentColor" stroke-width="1.2" stroke-linecap="round">
<path d="M1.5 7l2-5.5 2 5.5M2.3 5h2.4"/>
<path d="M6.5 15v-5.5h-2a1.4 1.4 0 0 0 0 2.8h2M4.6 12.3l-1.6 2.7"/>
<path d="M12 2v12M9.5 11.5l2.5 2.5 2.5-2.5"/></g></svg>)";

// A plain property sheet with one or two rows marked.
constexpr const char* kSpare1Svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="currentColor"/>
<path d="M5 5h6M5 8h6M5 11h6" stroke="#8aa0c0"/><circle cx="5" cy="5" r="1" fill="#3a5a8c"/></svg>)";

constexpr const char* kSpare2Svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="currentColor"/>
<path d="M5 5h6M5 8h6M5 11h6" stroke="#8aa0c0"/><circle cx="5" cy="8" r="1" fill="#3a5a8c"/>
<circle cx="5" cy="11" r="1" fill="#3a5a8c"/></svg>)";

}  // namespace

QIcon ExpandAllIcon() {
    return InkIcon(kExpandAllSvg);
}
QIcon AlphabeticalIcon() {
    return InkIcon(kAlphabeticalSvg);
}
QIcon Spare1Icon() {
    return InkIcon(kSpare1Svg);
}
QIcon Spare2Icon() {
    return InkIcon(kSpare2Svg);
}
