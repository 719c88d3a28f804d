// klv7306-sim as a program of its own, run the way the demo and users run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "simclient.h"

// POSIX leaves this declaration to the program, and no header here is relied on for it.
// posix_spawn gets it below so that the child inherits the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kProgram = KLV_SIM_PROGRAM;
const std::string kFixtures = KLV_SIM_FIXTURES;

// The program with its standard output on a pipe, standard error in a file
// and standard input either on a pipe we hold or from a file.
class SimProcess {
public:
    // Starts the program in three stages: make the pipes, list what the child does to its
    // descriptors, then spawn. With an inputFile no input pipe is made, so input_ stays -1 and
    // CloseInput does nothing. After a failure pid_ is -1, which is why each test asserts
    // Started() before anything else.
    SimProcess(const std::vector<std::string>& args, const fs::path& errorFile,
               const std::string& inputFile = "")
        : errorFile_(errorFile) {
        int out[2], in[2] = {-1, -1};
        if (pipe(out) != 0 || (inputFile.empty() && pipe(in) != 0)) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inputFile.empty()) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            // The child must not keep the writing end of its own input pipe: while it held one,
            // CloseInput in the parent could never bring it an end of input.
            posix_spawn_file_actions_addclose(&actions, in[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY,
                                             0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv holds pointers into these strings, so the vector must be complete before the first
        // pointer is taken. By convention the first entry is the program itself, and a null
        // pointer ends the list.
        std::vector<std::string> all = {kProgram};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified on failure, hence
        // the explicit -1 that Started and the destructor test for.
        if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent lets go of the child's ends. If it kept out[1], the output pipe would still
        // have a writer after the child had exited, and ReadOutput would run into its timeout
        // instead of seeing the end.
        close(out[1]);
        output_ = out[0];
        if (in[0] >= 0) close(in[0]);
        input_ = in[1];
    }

    ~SimProcess() {
        // The check on pid_ matters because kill with -1 signals every process the caller may
        // signal. A child still running here, say after a failed assertion, is killed and then
        // reaped so that no zombie stays behind.
        if (pid_ > 0 && Wait(0) == kRunning) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseInput();
        if (output_ >= 0) close(output_);
    }

    bool Started() const { return pid_ > 0; }

    // Standard output up to its end or the timeout.
    std::string ReadOutput(int timeoutMs = 3000) {
        std::string text;
        pollfd fd{output_, POLLIN, 0};
        char chunk[256];
        // The timeout applies to each wait for data, not to the whole call. A closed pipe also
        // wakes poll, and the read that follows returns 0, which ends the loop.
        while (poll(&fd, 1, timeoutMs) > 0) {
            const ssize_t got = read(output_, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<std::size_t>(got));
            if (text.find('\n') != std::string::npos) break;  // the device path is out
        }
        return text;
    }

    // Setting -1 makes a second call harmless: a test may close the input itself and the
    // destructor calls this again.
    void CloseInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Needs a started process, since pid_ is -1 otherwise and kill would take that as a broadcast.
    void Signal(int number) { kill(pid_, number); }

    static constexpr int kRunning = -1;
    // The exit code, or kRunning while it still runs after timeoutMs.
    int Wait(int timeoutMs) {
        // A child can be reaped only once, so the code is kept and later calls, including the one
        // in the destructor, return it without another waitpid. A kRunning result is not kept, so
        // the test may wait again.
        if (exitCode_ != kRunning) return exitCode_;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) return kRunning;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Death by a signal is reported the way shells do it: SIGKILL, number 9, gives 137. A test
        // that expects 0 therefore also proves that no signal ended the program.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
    }

    // Reads the file as it stands at the moment of the call, so the tests call Wait first to have
    // all that the program wrote.
    std::string Errors() const {
        const Bytes bytes = ReadFileBytes(errorFile_);
        return {bytes.begin(), bytes.end()};
    }

private:
    fs::path errorFile_;
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    int exitCode_ = kRunning;
};

std::string FirstLine(const std::string& text) {
    // Without a newline, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

TEST(SimulatorProgram, PrintsItsDeviceServesTheFilesAndEndsWhenItsInputPipeCloses) {
    TempWorkDir dir;
    const fs::path link = dir.Path() / "ports" / "COM1";
    SimProcess program(
        {"--link", link.string(), "--device", "7306-8", "--archive",
         kFixtures + "/archive7306-8.txt", "--values", kFixtures + "/readings.txt", "--verbose"},
        dir.Path() / "err.txt");
    ASSERT_TRUE(program.Started());
    const std::string output = program.ReadOutput();
    ASSERT_EQ(output.back(), '\n');
    // The output is the device path and a newline. The link must point at that same path, so
    // either name reaches the simulator.
    const std::string device = FirstLine(output);
    EXPECT_TRUE(device.starts_with("/dev/pts/")) << device;
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), device);

    {
        // The inner scope closes the client's port before the program is told to end.
        SimClient client;
        ASSERT_TRUE(client.Open(link.string()));
        const Bytes record = CheckedPayload(client.Exchange(ArchiveRequest(1)));
        // 9 bytes precede the values and the eight-channel model sends 8 floats of 4 bytes: 9 + 32
        // = 41. The last float starts at 9 + 4 x 7 = 37.
        ASSERT_EQ(record.size(), 41u);
        EXPECT_EQ(record[4], 1);  // t1 of the second line
        EXPECT_EQ(BigEndianFloat(record, 37), 8.0f);
        const Bytes values = CheckedPayload(client.Exchange(kCurrentValuesRequest));
        ASSERT_EQ(values.size(), 9u + 3 * 4);
        // 0x85 has bits 0, 2 and 7 set, so channels 1, 3 and 8 carry values. Offset 13 is the
        // second of the three floats, the one for channel 3.
        EXPECT_EQ(values[8], 0x85);
        EXPECT_EQ(BigEndianFloat(values, 13), -3.25f);
        EXPECT_TRUE(client.Exchange(ArchiveRequest(2)).empty());  // beyond the file
    }

    program.CloseInput();
    EXPECT_EQ(program.Wait(5000), 0);
    // symlink_status looks at the link itself. A plain exists(link) would follow it and also
    // report false for a link left dangling once the device is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    const std::string errors = program.Errors();
    // The logged bytes are the payload of ArchiveRequest(1): the command 40 06, the record number
    // 00 01 with its high byte first, and a count of 1.
    EXPECT_NE(errors.find("request 40 06 00 01 01"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no answer"), std::string::npos) << errors;
}

// The demo starts it with input from /dev/null: that is no reason to end.
TEST(SimulatorProgram, KeepsServingWithInputFromDevNullUntilTerminated) {
    TempWorkDir dir;
    const fs::path link = dir.Path() / "COM1";
    SimProcess program({"--link", link.string(), "--channels", "0x3"}, dir.Path() / "err.txt",
                       "/dev/null");
    ASSERT_TRUE(program.Started());
    ASSERT_FALSE(FirstLine(program.ReadOutput()).empty());
    // /dev/null gives end of input at once, so a program that ended on it would have exited within
    // these 200 ms.
    EXPECT_EQ(program.Wait(200), SimProcess::kRunning);
    {
        SimClient client;
        ASSERT_TRUE(client.Open(link.string()));
        const Bytes values = CheckedPayload(client.Exchange(kCurrentValuesRequest));
        ASSERT_EQ(values.size(), 9u + 2 * 4);
        EXPECT_EQ(values[8], 0x03);
    }
    program.Signal(SIGTERM);
    // Exit code 0 means the program handled SIGTERM itself; dying from the signal would show as
    // 128 + 15 = 143.
    EXPECT_EQ(program.Wait(5000), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(program.Errors(), "");  // quiet without --verbose
}

// One bad command line: name becomes the test's suffix, and complaint is the start of the expected
// message, after the program's name and a colon.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
    std::string complaint;
};

class SimulatorProgramArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(SimulatorProgramArguments, BadArgumentsExitWithStatus2) {
    TempWorkDir dir;
    SimProcess program(GetParam().args, dir.Path() / "err.txt", "/dev/null");
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(5000), 2);
    // The child has already exited, so the pipe is at its end and this returns without using up
    // the 100 ms.
    EXPECT_EQ(program.ReadOutput(100), "");
    const std::string errors = program.Errors();
    EXPECT_TRUE(errors.starts_with("klv7306-sim: " + GetParam().complaint)) << errors;
}

// The complaints are matched as prefixes, so "--channels must be" leaves the rest of the wording
// open. 0x10000 is the smallest mask that needs a 17th bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorProgramArguments,
    testing::Values(
        ArgumentsCase{"UnknownOption", {"--bogus"}, "unknown option --bogus"},
        ArgumentsCase{"UnknownDevice", {"--device", "7307"}, "--device must be 7306 or 7306-8"},
        ArgumentsCase{"MaskTooWide", {"--channels", "0x10000"}, "--channels must be"},
        ArgumentsCase{"NegativeDelay", {"--delay", "-1"}, "--delay must be"},
        ArgumentsCase{"CountNotANumber", {"--hangup-after=two"}, "--hangup-after must be"},
        ArgumentsCase{"MissingValue", {"--split-gap"}, "--split-gap needs a value"},
        ArgumentsCase{"ValueForAFlag", {"--silent=yes"}, "unknown option --silent=yes"},
        ArgumentsCase{"MissingValuesFile",
                      {"--values", "/nonexistent/v.txt"},
                      "/nonexistent/v.txt: cannot open"},
        ArgumentsCase{"ArchiveOfTheOtherModel",
                      {"--archive", kFixtures + "/archive7306-8.txt"},
                      kFixtures + "/archive7306-8.txt:2: expected 8 fields"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SimulatorProgram, HelpGoesToStandardOutput) {
    TempWorkDir dir;
    SimProcess program({"--help"}, dir.Path() / "err.txt", "/dev/null");
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.ReadOutput().starts_with("Usage: klv7306-sim"));
    EXPECT_EQ(program.Wait(5000), 0);
}

}  // namespace
