#include "monitorweb.h"

#include "servedhosts.h"

MonitorWeb::MonitorWeb(MonitorSession& session, const MonitorOptions& options,
                       const ConsoleLog& log)
    : options_(options),
      log_(log),
      service_(session.Engine(), session.Program(), {options.name, options.wetGiven}) {}

bool MonitorWeb::Start() {
    std::string error;
    const auto bound = service_.Start(*options_.listen, &error);
    if (!bound) {
        log_.Error("--listen: " + error);
        return false;
    }
    // A wildcard address is no place a browser can go: name the ones it can.
    std::string urls;
    for (const std::string& authority : web::BrowserAuthorities(*bound))
        urls += (urls.empty() ? "http://" : ", http://") + authority + "/";
    log_.Info("Live values on " + urls + " (Prometheus: /metrics)");
    if (!bound->Loopback())
        log_.Warning("The live page and /metrics on " + bound->Authority() +
                     " have no login: anyone who reaches this address reads the values");
    return true;
}
