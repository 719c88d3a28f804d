#pragma once

#include "consolelog.h"
#include "liveservice.h"
#include "monitoroptions.h"
#include "monitorsession.h"

// `klv7306 monitor --listen`: the run's live values on /metrics, the JSON
// endpoints, the event stream and the page, from a snapshot the session
// publishes after each stored sample.
class MonitorWeb {
public:
    MonitorWeb(MonitorSession& session, const MonitorOptions& options, const ConsoleLog& log);

    // Binds the address before the run starts; false (logged with the
    // reason) when it cannot. An address open to the network is logged as
    // a warning: the page has no login.
    bool Start();
    int Port() const { return service_.Server().Port(); }

private:
    const MonitorOptions& options_;
    const ConsoleLog& log_;
    web::LiveService service_;
};
