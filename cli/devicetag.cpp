#include "devicetag.h"

#include "commandline.h"

namespace cli {

std::string CanonicalPortName(const std::string& port) {
    const auto index = PortIndexOf(port);
    return index ? "COM" + std::to_string(*index + 1) : port;
}

}  // namespace cli
