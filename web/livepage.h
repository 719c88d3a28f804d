#pragma once

#include <string>

namespace web {

// The live page: an HTML document, its style and its script, all served
// by the live server (nothing fetched from elsewhere, nothing inline, so
// the page's Content-Security-Policy can forbid every other source). The
// script reads /api/current and /api/history and follows /events.
const std::string& LivePageHtml();
const std::string& LivePageStyle();
const std::string& LivePageScript();

}  // namespace web
