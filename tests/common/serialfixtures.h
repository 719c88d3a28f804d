#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

// A pseudo-terminal for serial tests: the port under test opens the slave
// by its path, the test plays the instrument on the master. A slave
// descriptor stays open so the line lives between opens and the test can
// read the line settings back.
class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        char name[64] = {};
        if (ptsname_r(master_, name, sizeof name) != 0) return;
        slavePath_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPair() {
        if (slave_ >= 0) ::close(slave_);
        CloseMaster();
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Slave() const { return slave_; }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) < 0) std::abort();
    }
    // What the port wrote, as far as it has arrived.
    std::vector<std::uint8_t> Receive(std::size_t max) const {
        std::vector<std::uint8_t> bytes(max);
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        const ssize_t n = ::read(master_, bytes.data(), bytes.size());
        fcntl(master_, F_SETFL, flags);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Points $KLV7306_PORTS_DIR at a fresh empty folder for the life of the object.
class ScopedPortsFolder {
public:
    const std::filesystem::path& Path() const { return dir_.Path(); }
    void Link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, dir_.Path() / name);
    }

private:
    TempWorkDir dir_;
    ScopedEnv folder_{"KLV7306_PORTS_DIR", dir_.Path().c_str()};
};
