#pragma once

#include <optional>
#include <string>

#include "listenaddress.h"
#include "livepublisher.h"
#include "liveserver.h"
#include "snapshotboard.h"

namespace web {

// The network views of one measuring session as a front end runs them: the
// board, the publisher that follows the session from the moment this is
// made, and the server, which may be started, stopped and started again on
// another address while the publisher goes on.
class LiveService {
public:
    LiveService(MeasuringSession& session, const ProgramState& program, PublisherSetup setup,
                LiveServer::Now now = {}, ServerLimits limits = {});

    // Binds address and starts answering; the address as bound (the port
    // the system chose when 0 was asked), or nullopt with the reason. An
    // earlier server is stopped first.
    std::optional<ListenAddress> Start(const ListenAddress& address, std::string* error);
    void Stop() { server_.Stop(); }
    bool Running() const { return server_.Running(); }

    const SnapshotBoard& Board() const { return board_; }
    const LiveServer& Server() const { return server_; }

private:
    SnapshotBoard board_;
    LivePublisher publisher_;
    LiveServer server_;
};

}  // namespace web
