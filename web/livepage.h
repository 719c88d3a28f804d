#pragma once

#include <string>

namespace web {

// The live page: one self-contained HTML document (style and script
// inside, nothing fetched from elsewhere) that reads /api/current and
// /api/history and follows /events.
const std::string& LivePageHtml();

}  // namespace web
