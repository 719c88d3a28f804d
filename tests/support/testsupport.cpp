/*
 * Changes process-wide state (working directory, environment, time zone) for an object's lifetime,
 * and reads and writes whole files. Each guard restores what it found when it was built, so guards
 * over the same state must end in reverse order.
 */
#include "testsupport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
    std::string pattern = (fs::temp_directory_path() / "klv7306-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ec;
    // Leaves the folder before deleting it; the error_code overloads report failures without
    // throwing from the destructor.
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
    tz_.emplace("TZ", tz);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    tz_.reset();
    tzset();
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    // A file that cannot be opened reads as an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

sim::ArchiveRecord Record(std::array<std::int8_t, 6> time, std::int8_t channel, float value) {
    sim::ArchiveRecord record;
    record.time = time;
    record.channel = channel;
    record.values[0] = value;
    return record;
}
