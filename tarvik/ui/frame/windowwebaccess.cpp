#include "windowwebaccess.h"

#include "clock.h"
#include "measuringsession.h"
#include "programstate.h"

namespace {

// Pane lines (ours).
constexpr const char* kServing = " Веб-доступ: ";
constexpr const char* kMetrics = "metrics для Prometheus";
constexpr const char* kClosed = " Веб-доступ закрыт";
constexpr const char* kNotOpened = " Веб-доступ не открыт: ";
constexpr const char* kNoLogin =
    " Веб-доступ открыт в сеть без пароля: текущие значения видит каждый, кто достанет до ";

}  // namespace

WindowWebAccess::WindowWebAccess(MeasuringSession& session, ProgramState& program,
                                 const Clock& clock, std::function<web::PublisherSetup()> setup)
    : session_(session), program_(program), clock_(clock), setup_(std::move(setup)) {}

WindowWebAccess::~WindowWebAccess() = default;

void WindowWebAccess::Apply(const WebAccessSettings& settings) {
    const WebAccessSettings before = settings_;
    settings_ = settings;
    if (!settings.on) {
        if (!service_) return;
        service_.reset();
        program_.Post(kClosed, ProgramState::Severity::Info);
        return;
    }
    // Already serving there: nothing to do.
    if (service_ && before.on && before.Address().Authority() == settings.Address().Authority())
        return;
    Start();
}

void WindowWebAccess::Start() {
    // A new server, a new publisher: the chart's history begins with the
    // store as it stands.
    service_.reset();
    auto service = std::make_unique<web::LiveService>(session_, program_, setup_(),
                                                      [&clock = clock_] { return clock.Now(); });
    std::string error;
    const auto bound = service->Start(settings_.Address(), &error);
    if (!bound) {
        program_.Post(kNotOpened + error, ProgramState::Severity::Error);
        return;
    }
    service_ = std::move(service);
    const std::string page = settings_.PageAddress().toStdString();
    program_.Post(kServing + page + " (" + page + kMetrics + ")", ProgramState::Severity::Info);
    if (bound->explicitHost) program_.Post(kNoLogin + page, ProgramState::Severity::Warning);
}
