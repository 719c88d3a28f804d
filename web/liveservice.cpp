#include "liveservice.h"

namespace web {

LiveService::LiveService(MeasuringSession& session, const ProgramState& program,
                         PublisherSetup setup, LiveServer::Now now, ServerLimits limits)
    : publisher_(session, program, board_, std::move(setup)),
      server_(board_, std::move(now), limits) {}

std::optional<ListenAddress> LiveService::Start(const ListenAddress& address, std::string* error) {
    if (!server_.Start(address, error)) return std::nullopt;
    ListenAddress bound = address;
    bound.port = server_.Port();
    return bound;
}

}  // namespace web
