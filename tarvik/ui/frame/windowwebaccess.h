#pragma once

#include <functional>
#include <memory>
#include <string>

#include "liveservice.h"
#include "webaccesssettings.h"

class Clock;
class MeasuringSession;
class ProgramState;

// "Веб-доступ" in the measuring window: while on, the session's live values
// are served read-only (the page, /metrics, the JSON and the event stream)
// by the same service the command-line tool runs. The acquisition tick only
// hands each new snapshot over; the server answers on threads of its own.
// What happens is said in the message pane: the address when the server
// starts, a warning when it is open to the network (the page has no
// login), and under "Ошибки" a port that cannot be opened; the program goes
// on without the server then.
class WindowWebAccess {
public:
    // setup.device and the rest are taken whenever the server is turned on.
    WindowWebAccess(MeasuringSession& session, ProgramState& program, const Clock& clock,
                    std::function<web::PublisherSetup()> setup);
    ~WindowWebAccess();
    WindowWebAccess(const WindowWebAccess&) = delete;
    WindowWebAccess& operator=(const WindowWebAccess&) = delete;

    // Puts settings in force: off stops the server, on starts it, and a new
    // port or interface starts it again there.
    void Apply(const WebAccessSettings& settings);
    const WebAccessSettings& Settings() const { return settings_; }
    bool Serving() const { return service_ != nullptr; }
    int Port() const { return service_ ? service_->Server().Port() : 0; }

private:
    void Start();

    MeasuringSession& session_;
    ProgramState& program_;
    const Clock& clock_;
    std::function<web::PublisherSetup()> setup_;
    WebAccessSettings settings_;
    std::unique_ptr<web::LiveService> service_;
};
