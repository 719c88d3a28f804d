#include <chrono>

#include "commands.h"
#include "monitorsession.h"
#include "tickpacer.h"

namespace {

constexpr const char* kMonitorHelp =
    R"(Usage: klv7306 monitor --port P [options]

Polls the instrument for its current values once per polling period (the
live program's acquisition run) and prints each stored sample on standard
output: only the readings the instrument gave in that sample (a refused
reading keeps its previous value in the store and the files, but is not
printed). Posted messages and notices go to standard error.

The run ends after K samples, on Ctrl+C, SIGTERM or SIGHUP (a dropped ssh
session), when standard output is closed, after ten failed reads in a row
(unless --reconnect) or when the store (86400 samples) is full (unless
--rotate or --format influx); then the files are written. Every stored
sample also goes to a journal at once, so a run killed outright loses
nothing: "klv7306 recover JOURNAL --kr FILE" turns it into the files, and a
run with --rotate or --format influx does so itself when it finds the
journal of an interrupted run (into that day's dated files). The journal
is deleted once the files are written. A journal write that fails is
logged when it happens and at the end.

  --port P        COM1..COM10 (any case) or a device path
  --speed RATE    line speed in bit/s, from 600 to 256000 (default 9600)
  --period S      polling period in whole seconds, at least 1 (default 1)
  --samples K     stop after K stored samples (default: no limit)
  --kr FILE       write a measurement file (.kr) with all ten channels
  --csv FILE      write the spreadsheet export
  --journal FILE  the journal (default: FILE.kr.journal beside --kr, else
                  beside --csv); an existing file is never overwritten
  --no-journal    keep no journal
  --wet CHANNEL   wet-bulb channel 1..10; prints the humidities too
  --coef A        psychrometric coefficient (default 0.7)
  --pressure HPA  atmospheric pressure, 300 to 1100 hPa (default 1000)
  --format F      text (default): local date and time, ten temperatures
                  ("-" where none) and with --wet ten humidities, by tabs;
                  influx: InfluxDB line protocol, one line per channel,
                  measurement klv7306, tags channel and device, fields
                  temperature and with --wet humidity, time in epoch ns;
                  log lines then start with E!, W! or I! (for Telegraf);
                  the run streams without end, its store rotating as with
                  --rotate
  --name NAME     the device tag (default: the port, COMn in capitals, or
                  the device path)
  --reconnect     keep going when the instrument stops answering or the
                  adapter disappears: reopen the port after 3 s, then twice
                  as long each time up to once a minute, go on storing where
                  it stopped; the return is logged once a valid reply came
  --rotate        save the files and start a new store when the local day
                  changes or the store is full, as FILE-YYYY-MM-DD.kr/.csv
  --alarm CH:LOW:HIGH
                  temperature limits of channel 1..10 in °C; either bound
                  may be empty ("3::8", "5:-20:"); repeatable, the last one
                  for a channel counts
  --alarm-humidity CH:LOW:HIGH
                  relative humidity limits in %, the same way; needs --wet
  --hysteresis T[:H]
                  how far back inside a limit a value must come to end its
                  alarm (default 0.5 °C and 2 %)
  --limits FILE   the limits and hysteresis of Tarvik's Limits.ini; --alarm,
                  --alarm-humidity and --hysteresis count over it
  --on-alarm CMD  run CMD through /bin/sh -c at each alarm transition,
                  without waiting for it, its values in the environment:
                  KLV_CHANNEL (1..10), KLV_QUANTITY (temperature, humidity),
                  KLV_STATE (above, below, normal), KLV_VALUE, KLV_LIMIT (the
                  limit crossed, empty for normal), KLV_TIME (ISO 8601 local
                  time with offset), KLV_DEVICE (the device tag); its output
                  goes to standard error. One command per channel at a
                  time: a transition meanwhile waits (logged), the latest
                  one of each quantity, until the command ends; the one
                  waiting longer runs first. A failing command is logged,
                  the run goes on
  --on-alarm-timeout S
                  stop an --on-alarm command still running after S seconds
                  (default 60): SIGTERM, SIGKILL 5 s later, logged as errors
  --help          this text

With limits, a transition is logged on standard error (W! for an alarm or
a lost reading of a channel in alarm, I! for the return to normal, in line
protocol); an alarm begins once a value is beyond a limit and ends once it
is back inside by the hysteresis. The text marks a value in alarm with "!"
after it; the line protocol of a channel with limits carries the integer
fields alarm (temperature) and humidity_alarm: 1i above, -1i below, 0i
normal.

Exit status 0 when the run ended by --samples, a signal or a full store and
the files were written; 1 when the port could not be opened, the instrument
stopped answering, standard output was closed or full, a file could not be
written or the journal could not be created or taken up; 2 for wrong
arguments (a --limits file that cannot be read or holds a mistake among
them).
)";

}  // namespace

int RunMonitorCommand(int argc, char** argv) {
    const MonitorOptions o = ParseMonitorArguments(argc, argv);
    if (cli::ShowHelp(o.help, kMonitorHelp)) return 0;
    ConsoleLog log;
    log.UseTelegrafMarks(o.format == cli::OutputFormat::Influx);
    MonitorSession session(o, log, stdout);
    TickPacer::CatchStopSignals();
    if (!session.Begin(std::chrono::steady_clock::now())) return cli::kExitFailure;
    TickPacer pacer{std::chrono::milliseconds(AcquisitionRun::kTickMs)};
    while (pacer.Wait() && session.Step(std::chrono::steady_clock::now())) {
    }
    return session.Finish();
}
