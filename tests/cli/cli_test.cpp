// The klv7306 tool run as a user runs it: a separate process, its exit code,
// its output and the files it leaves, against the simulator on a pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiverun.h"
#include "capturejournal.h"
#include "comport.h"
#include "inifile.h"
#include "journalrestore.h"
#include "measurementfile.h"
#include "simulator.h"
#include "spreadsheetexport.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

sim::ArchiveRecord Record(std::int8_t second, std::int8_t channel, float value) {
    sim::ArchiveRecord r;
    // Only the second varies, within 15.12.2026 12:30, so records given the same second fall into
    // one group. The order is second, minute, hour, day, year, month.
    r.time = {second, 30, 12, 15, 26, 12};
    r.channel = channel;
    r.values[0] = value;
    return r;
}

class ToolTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
};

std::unique_ptr<sim::Simulator> StartSimulator(sim::Options options) {
    auto s = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    // EXPECT and not ASSERT, because a function that returns a value cannot use the returning
    // macros. After a failed start the caller still gets an object, and its own checks fail in
    // turn.
    EXPECT_TRUE(s->Start(&error)) << error;
    return s;
}

}  // namespace

TEST_F(ToolTest, ArchiveWritesTheSameBytesAsTheArchiveReader) {
    sim::Options options;
    // The records make three groups by second: 0 and 1, then 2 and 3, then 4. Channel 13 is past
    // the twelve columns of the file, and 10000.5 is a number wider than the usual readings, so
    // both paths must treat these odd cases alike.
    options.archive = {Record(0, 1, 21.5f), Record(0, 2, -3.25f), Record(1, 1, 22.0f),
                       Record(1, 13, 5.0f), Record(2, 3, 10000.5f)};
    auto simulator = StartSimulator(options);

    ToolResult tool = RunTool({"archive", "--port", simulator->DevicePath(), "--first", "0",
                               "--last", "4", "--out", "tool.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(tool.err.find("Считывание архива завершено"), std::string::npos);

    // The engine itself, on a fresh simulator holding the same archive.
    auto second = StartSimulator(options);
    RecordingNotice notice;
    CComPort port;
    // The run works on the port and the notice receiver declared before it, so they are destroyed
    // after it.
    ArchiveRun run(port, notice);
    ArchiveSettings settings;
    settings.portName = second->DevicePath();
    settings.firstRecord = 0;
    settings.lastRecord = 4;
    settings.fileName = "engine.csv";
    ASSERT_TRUE(run.Start(settings));
    // The ticks follow each other without the timer's pause. The limit of 100 turns a run that
    // never ends into a failed status check instead of a hanging test.
    for (int tick = 0; tick < 100 && run.Busy(); ++tick) run.Tick();
    ASSERT_EQ(run.Status(), "Считывание архива завершено");

    const auto bytes = ReadFileBytes("tool.csv");
    // Equal bytes alone would also pass if both files were wrong in the same way, so one line is
    // checked by its text as well.
    EXPECT_EQ(bytes, ReadFileBytes("engine.csv"));
    const std::string text(bytes.begin(), bytes.end());
    // A group is written when the first record of the next one arrives, and its counter is that
    // record's number counted from one. Records 0 and 1 share second 0, record 2 closes them, so
    // the line starts with 3.
    EXPECT_NE(text.find("\n3;12:30:0;15.12.26;21,5000;-3,2500;;;;;;;;;;;"), std::string::npos);
}

TEST_F(ToolTest, ArchiveOnAPortNameSavesThePortChoice) {
    const ScopedEnv ports("KLV7306_PORTS_DIR", dir.Path().c_str());
    sim::Options options;
    options.archive = {Record(0, 1, 1.0f)};
    // The link gives the simulator's pty the name COM3 in the folder that KLV7306_PORTS_DIR names,
    // which is how the tool finds a port given by name and not by path.
    options.link = (dir.Path() / "COM3").string();
    auto simulator = StartSimulator(options);

    ToolResult tool = RunTool({"archive", "--port", "COM3", "--speed", "115200", "--first", "0",
                               "--last", "0", "--out", "one.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    // Both start at -1 so that values left unset by the read cannot pass for saved ones.
    int port = -1, speed = -1;
    CIniFile ini;
    ASSERT_TRUE(ini.ReadComFile(&port, &speed));
    // The file keeps the choices as numbers and not as the text typed: COM3 is stored as 2,
    // counted from zero, and speed 115200 as 10.
    EXPECT_EQ(port, 2);
    EXPECT_EQ(speed, 10);
}

TEST_F(ToolTest, ArchiveFromASilentInstrumentFails) {
    sim::Options options;
    // The port exists and opens, so the failure comes from requests that get no answer and not
    // from the port.
    options.silent = true;
    auto simulator = StartSimulator(options);
    ToolResult tool =
        RunTool({"archive", "--port", simulator->DevicePath(), "--last", "3", "--out", "none.csv"});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("Ошибка связи с устройством"), std::string::npos);
}

TEST_F(ToolTest, MonitorOfASilentInstrumentFailsAndStillSaves) {
    sim::Options options;
    options.silent = true;
    auto simulator = StartSimulator(options);
    // No --samples is given: the communication error alone must end the run. The exit code is 1,
    // yet the stop is still logged and the file still saved.
    ToolResult tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--kr", "none.kr"});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("Ошибка связи с устройством"), std::string::npos);
    EXPECT_NE(tool.err.find(" Мониторинг остановлен"), std::string::npos);
    EXPECT_EQ(ReadFileBytes("none.kr").size(), 10u);  // the header of an empty store
}

TEST_F(ToolTest, MonitorPrintsSamplesAndWritesFilesLikeTheLiveProgram) {
    sim::Options options;
    sim::Readings readings;
    // Indexes count from zero, so the values are on channels 1, 3 and 10, and the other seven have
    // no reading.
    readings[0] = 20.0f;
    readings[2] = -1.5f;
    readings[9] = 15.0f;
    // A single set of readings serves both samples, which is why the second sample is expected to
    // hold 20.0 again.
    options.readings = {readings};
    auto simulator = StartSimulator(options);

    ToolResult tool = RunTool({"monitor", "--port", simulator->DevicePath(), "--samples", "2",
                               "--kr", "run.kr", "--csv", "run.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;

    // Two lines: date, time and ten fields, absent channels as "-".
    ASSERT_EQ(std::count(tool.out.begin(), tool.out.end(), '\n'), 2) << tool.out;
    const std::string first = tool.out.substr(0, tool.out.find('\n'));
    // The text searched for starts after the date and time, which differ from run to run.
    EXPECT_NE(first.find("\t20.0000\t-\t-1.5000\t-\t-\t-\t-\t-\t-\t15.0000"), std::string::npos)
        << first;
    EXPECT_NE(tool.err.find(" Запущен мониторинг"), std::string::npos);
    EXPECT_NE(tool.err.find(" Мониторинг остановлен"), std::string::npos);

    CTarvikDoc doc;
    FakeClock clock(0);
    ASSERT_TRUE(measurement_file::Open("run.kr", doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), 2);
    EXPECT_EQ(doc.Temperatures(0)[1], 20.0);
    EXPECT_EQ(doc.Temperatures(1)[1], CTarvikDoc::kNoValue);
    // The expected text is built from the measurement file just read back, so this also shows that
    // the two files of one run hold the same samples.
    const std::string exported = spreadsheet_export::Build(doc);
    EXPECT_EQ(ReadText("run.csv"), exported);
}

TEST_F(ToolTest, ConvertEqualsTheExportOfTheSameStore) {
    CTarvikDoc doc;
    doc.SetTimeStamp(0, 1136451600);  // 5 January 2006 09:00 UTC
    doc.SetTimeStamp(1, 1136451601);
    // The samples are chosen for formatting: a wide value with four decimals, and a negative one
    // so small that it vanishes at four decimals. Each is alone in its sample, so the other
    // channels are empty.
    doc.Temperatures(0)[0] = 12345.6789;
    doc.Temperatures(4)[1] = -0.00004;
    doc.SetSampleCount(2);
    ASSERT_TRUE(measurement_file::Save("in.kr", doc, 0x3FF).ok);

    ToolResult tool = RunTool({"convert", "in.kr", "out.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(ReadText("out.csv"), spreadsheet_export::Build(doc));

    // Ten bytes is the length of an empty store's file, so this one is refused for its content and
    // not for being too short.
    WriteFileBytes("bad.kr", {'K', 'X', 0, 0, 0, 0, 0, 0, 0, 0});
    ToolResult bad = RunTool({"convert", "bad.kr", "bad.csv"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Ошибка файла"), std::string::npos);
    EXPECT_FALSE(fs::exists("bad.csv"));

    // A file that is not there is said to be missing, not in use elsewhere.
    ToolResult missing = RunTool({"convert", "missing.kr", "missing.csv"});
    EXPECT_EQ(missing.exitCode, 1);
    // The whole text is compared, so an extra message beside this line would fail the test too.
    EXPECT_EQ(missing.err, "missing.kr: No such file or directory\n");
}

TEST_F(ToolTest, MissingPortGivesOneNoticeAndFailure) {
    const ScopedEnv ports("KLV7306_PORTS_DIR", dir.Path().c_str());
    ToolResult tool = RunTool({"monitor", "--port", "/nonexistent/tty", "--samples", "1"});
    EXPECT_EQ(tool.exitCode, 1);
    // The two texts cannot match each other: the first names the path that was asked for, the
    // second is the general line about the port.
    EXPECT_NE(tool.err.find("Ошибка при обращении к /nonexistent/tty"), std::string::npos);
    EXPECT_NE(tool.err.find(" Ошибка при обращении к порту"), std::string::npos);
}

TEST_F(ToolTest, BadArgumentsExitWithUsage) {
    // Each case has one thing wrong: a command missing or unknown, a value absent or out of range,
    // operands too few or too many, or options that do not go together. Some sit right at an edge,
    // such as --wet 11 with ten channels. Exit code 2 sets these apart from a run that started and
    // failed, which gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"dance"},
        {"archive"},
        {"archive", "--port", "COM1", "--speed", "9601"},
        {"archive", "--port", "COM1", "--device", "7307"},
        {"archive", "--port", "COM1", "--first", "x"},
        {"archive", "--port", "COM1", "--last"},
        {"monitor", "--port", "COM1", "--period", "0"},
        {"monitor", "--port", "COM1", "--wet", "11"},
        {"monitor", "--port", "COM1", "--coef", "7e-1"},
        {"convert", "only.kr"},
        {"convert", "a.kr", "b.csv", "c"},
        {"recover"},
        {"recover", "a.journal"},
        {"recover", "a.journal", "b.journal", "--kr", "c.kr"},
        {"monitor", "--port", "COM1", "--format", "influx", "--pressure", "5"},
        {"archive", "--port", "COM1", "--format", "influx", "--first", "9", "--last", "1"},
    };
    for (const auto& args : cases) {
        ToolResult tool = RunTool(args);
        std::string joined;
        // The blank between arguments lets the search below find "--format influx" although it is
        // two arguments.
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(tool.exitCode, 2) << joined;
        EXPECT_FALSE(tool.err.empty()) << joined;
        // Asked for line protocol, the log is Telegraf's: every line marked.
        if (joined.find("--format influx") == std::string::npos) continue;
        // The error text was just checked not to be empty, so this loop cannot pass by having no
        // line to look at.
        std::istringstream lines(tool.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.starts_with("E! ")) << joined << ": " << line;
    }
    EXPECT_FALSE(fs::exists("ComPort.ini"));  // nothing ran
}

TEST_F(ToolTest, HelpForTheToolAndEachCommand) {
    for (const char* command : {"archive", "monitor", "convert", "recover"}) {
        // The commands are given without the arguments they need, which would otherwise be exit
        // code 2, so --help must be handled before those are checked. The help goes to standard
        // output.
        ToolResult tool = RunTool({command, "--help"});
        EXPECT_EQ(tool.exitCode, 0);
        EXPECT_NE(tool.out.find(std::string("klv7306 ") + command), std::string::npos);
    }
    EXPECT_EQ(RunTool({"--help"}).exitCode, 0);
}

namespace {

// klv7306 running on its own, its standard output a pipe the test reads
// (and may close), its standard error in .tool.err.
struct LiveTool {
    // -1 means there is no process left to end. Wait sets it after collecting the exit status,
    // since the system may give the number to another process, which the destructor would then
    // kill.
    pid_t pid = -1;
    // A test that closes this end itself must set it to -1, or the destructor closes the same
    // number a second time.
    int out = -1;

    explicit LiveTool(const std::vector<std::string>& args) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        const fs::path err = fs::current_path() / ".tool.err";
        pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(ends[1], 1);
            dup2(e, 2);
            // If the tool kept a copy of the reading end, the pipe would still have a reader after
            // the test closes its own, and the tool's writes would not fail.
            close(ends[0]);
            std::vector<char*> argv{const_cast<char*>(KLV7306_TOOL)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KLV7306_TOOL, argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and the buffered output
            // copied from the test process, and Wait then returns 127.
            _exit(127);
        }
        // With the writing end still open here, read would not report the end of the output once
        // the tool has exited, and ReadLines would wait for good.
        close(ends[1]);
        out = ends[0];
    }
    ~LiveTool() {
        if (out >= 0) close(out);
        if (pid > 0) {
            // Covers a test that leaves early on a failed ASSERT: the tool would otherwise run on.
            // waitpid then clears away the ended process.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Reads printed sample lines until count have come; false at the end.
    bool ReadLines(int count) {
        // One byte at a time, so nothing after the last wanted line is taken from the pipe and a
        // later call goes on from there. The call blocks until the tool has printed enough or
        // ends.
        char c;
        while (count > 0 && read(out, &c, 1) == 1)
            if (c == '\n') --count;
        return count == 0;
    }
    // The exit code, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // Without extra flags waitpid returns only for a process that has ended, so what is not an
        // exit is a signal: SIGKILL, number 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

int SamplesIn(const std::string& krFile) {
    CTarvikDoc doc;
    FakeClock clock(0);
    // -1 for a file that does not open keeps it apart from an empty store, which gives 0, and
    // fails the "at least" checks of the callers.
    return measurement_file::Open(krFile, doc, clock).ok ? doc.SampleCount() : -1;
}

}  // namespace

TEST_F(ToolTest, MonitorEndedBySignalOrClosedOutputStillWritesItsFiles) {
    struct Case {
        const char* name;
        int signal;  // 0: the reader of standard output goes away
        int exitCode;
    };
    for (const Case& c :
         {Case{"SIGHUP", SIGHUP, 0}, Case{"SIGTERM", SIGTERM, 0}, Case{"closed pipe", 0, 1}}) {
        SCOPED_TRACE(c.name);
        auto simulator = StartSimulator({});
        // The files of the case before would satisfy the checks below even if this run wrote
        // nothing.
        fs::remove("x.kr");
        fs::remove("x.csv");
        LiveTool tool(
            {"monitor", "--port", simulator->DevicePath(), "--kr", "x.kr", "--csv", "x.csv"});
        // Two printed lines prove that two samples were taken before the run is ended. More may
        // follow until the signal arrives, so the count is checked as at least two.
        ASSERT_TRUE(tool.ReadLines(2));
        if (c.signal) {
            kill(tool.pid, c.signal);
        } else {
            // The tool's next write finds no reader. The expected exit code is 1 and not 128 +
            // SIGPIPE, so the tool has to outlive that signal to save its files.
            close(tool.out);  // as "| head -2" does
            tool.out = -1;
        }
        EXPECT_EQ(tool.Wait(), c.exitCode) << ReadText(".tool.err");
        EXPECT_GE(SamplesIn("x.kr"), 2);
        EXPECT_TRUE(fs::exists("x.csv"));
        EXPECT_FALSE(fs::exists("x.kr.journal"));  // the files hold it all now
        if (!c.signal) {
            EXPECT_NE(ReadText(".tool.err").find("Standard output was closed"), std::string::npos);
        }
    }
}

TEST_F(ToolTest, AKilledMonitorLeavesAJournalThatRecoverTurnsIntoFiles) {
    auto simulator = StartSimulator({});
    LiveTool tool({"monitor", "--port", simulator->DevicePath(), "--kr", "k.kr"});
    ASSERT_TRUE(tool.ReadLines(3));
    // SIGKILL cannot be caught, so the tool gets no chance to save and only what is already in the
    // journal remains.
    kill(tool.pid, SIGKILL);
    EXPECT_EQ(tool.Wait(), 128 + SIGKILL);
    EXPECT_FALSE(fs::exists("k.kr"));
    ASSERT_TRUE(fs::exists("k.kr.journal"));

    // The same command again does not overwrite the journal it left.
    ToolResult again = RunTool({"monitor", "--port", simulator->DevicePath(), "--kr", "k.kr"});
    // Refusing is what protects the data: the recovery below works on this same journal, so it
    // also shows that the refused run left it whole.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("klv7306 recover k.kr.journal"), std::string::npos) << again.err;

    ToolResult recovered = RunTool({"recover", "k.kr.journal", "--kr", "k.kr", "--csv", "k.csv"});
    ASSERT_EQ(recovered.exitCode, 0) << recovered.err;
    // Three lines had been printed before the kill, so at least those three samples must already
    // have been in the journal.
    EXPECT_GE(SamplesIn("k.kr"), 3);
    CTarvikDoc doc;
    FakeClock clock(0);
    ASSERT_TRUE(measurement_file::Open("k.kr", doc, clock).ok);
    EXPECT_EQ(ReadText("k.csv"), spreadsheet_export::Build(doc));

    // Not a journal, or one a running program holds: refused.
    WriteFileBytes("not.journal", {'K', 'R', 0, 0});
    EXPECT_EQ(RunTool({"recover", "not.journal", "--kr", "n.kr"}).exitCode, 1);
    CaptureJournal live;
    std::string error;
    // The journal stays open in this process while the tool, a separate process, tries to recover
    // it. The object must live until that run has ended.
    ASSERT_TRUE(live.CreateAt("live.journal", &error)) << error;
    ToolResult busy = RunTool({"recover", "live.journal", "--kr", "n.kr"});
    EXPECT_EQ(busy.exitCode, 1);
    // Covers both refusals above, as they name the same target file.
    EXPECT_FALSE(fs::exists("n.kr"));
}

// A journal with nothing readable would give empty files: none is
// written, and one that is there stays as it was.
TEST_F(ToolTest, RecoverOfAJournalWithNothingReadableReplacesNoFile) {
    const auto header = journal_format::EncodeHeader();
    const std::vector<std::uint8_t> clean(header.begin(), header.end());
    std::vector<std::uint8_t> damaged = clean;
    // Two records' worth of zero bytes after a good header: the size is right but neither record
    // can be read, which gives the count of 2 in the message.
    damaged.resize(damaged.size() + 2 * journal_format::kRecordSize, 0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* said;
    } cases[] = {
        {"every record damaged", damaged, "j.journal: no readable record (2 damaged records)"},
        {"a header alone", clean, "j.journal: no readable record; no file written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("j.journal", c.bytes);
        // Written anew for each case. The three bytes are no measurement file, so any rewriting
        // would show, while k.csv is left absent to check that no new file appears either.
        WriteFileBytes("k.kr", {'o', 'l', 'd'});
        const ToolResult tool = RunTool({"recover", "j.journal", "--kr", "k.kr", "--csv", "k.csv"});
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_NE(tool.err.find(c.said), std::string::npos) << tool.err;
        EXPECT_EQ(ReadFileBytes("k.kr"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_FALSE(fs::exists("k.csv"));
    }
}

TEST_F(ToolTest, ArchiveCutByAHangUpKeepsEveryRecordItRead) {
    sim::Options options;
    // The second differs in each record, so every record is a group and a line of its own.
    for (int r = 0; r < 31; ++r)
        options.archive.push_back(Record(static_cast<std::int8_t>(r), 1, static_cast<float>(r)));
    options.hangupAfter = 15;  // records 0..14 answered, then the line drops
    auto simulator = StartSimulator(options);

    ToolResult tool =
        RunTool({"archive", "--port", simulator->DevicePath(), "--last", "30", "--out", "cut.csv"});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("Ошибка связи с устройством"), std::string::npos);
    const std::string file = ReadText("cut.csv");
    // Fifteen lines, the last one (record 14) written at the end with the
    // counter a normal end gives: the number to read on from.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 15) << file;
    // The time is needed to tell the lines apart: record 13 was written when record 14 came and
    // also has counter 15, while record 14 had no successor and gets its own number, 14 + 1.
    EXPECT_NE(file.find("\n15;12:30:14;15.12.26;14,0000;"), std::string::npos) << file;
}
