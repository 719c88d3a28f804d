#include <stdlib.h>

#include <chrono>
#include <memory>

#include "commands.h"
#include "monitorsession.h"
#include "monitorweb.h"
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
(unless --reconnect) or when the store (86399 samples) is full (unless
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
  --wet CHANNEL   wet-bulb channel 1..10; prints the humidities and dew
                  points too
  --coef A        psychrometric coefficient (default 0.7; aspirated
                  psychrometer 0.662, screen 0.8, still indoor air 1.2)
  --pressure HPA  atmospheric pressure, 300 to 1100 hPa (default 1000)
  --ice-bulb      a wet bulb below 0 °C is iced over: the saturation
                  pressure over ice and the ice-bulb coefficient there (the
                  humidity stays relative to water)
  --correction CH:OFFSET
  --correction CH:R1=C1,R2=C2,...
                  calibration correction of channel 1..10 in °C, added to
                  every accepted reading before the humidity is derived: a
                  constant, or certificate points reading=correction,
                  interpolated between them and held beyond the ends;
                  repeatable, the last one for a channel counts; points
                  with decimal commas are parted by ';' ('3:-20=0,15;0=0,08')
  --corrections FILE
                  the corrections of Tarvik's Corrections.ini; --correction
                  counts over it for its channel
  --csv-utf8 FILE write a plain CSV too: UTF-8, commas, decimal points,
                  time in ISO 8601 with offset, then per stored channel its
                  temperature and with --wet its humidity and dew point
  --format F      text (default): local date and time, ten temperatures
                  ("-" where none) and with --wet ten humidities and ten
                  dew points, by tabs;
                  influx: InfluxDB line protocol, one line per channel,
                  measurement klv7306, tags channel and device, fields
                  temperature and with --wet humidity, dew_point (°C, none
                  at 0 %) and absolute_humidity (g/m³), time in epoch ns;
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
                  (default 60): SIGTERM, SIGKILL 5 s later, logged as errors;
                  at the end of the run the tool waits for the commands
                  still running up to that limit, then stops them so
  --mqtt HOST[:PORT]
                  publish each stored sample to this MQTT broker (port 1883,
                  8883 with --mqtt-tls; an IPv6 address as [ADDR]:PORT):
                  PREFIX/DEVICE/channelN/temperature and, with --wet,
                  .../humidity, .../dew_point and .../absolute_humidity,
                  for each reading accepted in the sample, as the line
                  protocol writes it (QoS 0, not retained); with limits
                  .../channelN/alarm and .../humidity_alarm (above, below,
                  normal; QoS 1, retained) when the state changes;
                  PREFIX/DEVICE/status online, and offline while the
                  instrument does not answer (--reconnect), at the end or
                  by the broker's last will. DEVICE is the device tag with each
                  character but A-Z a-z 0-9 _ - as _; a tag that is not all
                  ASCII has its Russian letters in Latin ones and a
                  checksum of the tag after them (склад: sklad_fcfb18).
                  What the run does not publish (humidity without --wet,
                  alarm states without limits) is cleared on the broker.
                  The broker never holds the run up: while it is away the
                  run goes on, the first failure (with its reason) and the
                  return are logged once each, only the newest sample
                  waits, and the client tries again for as long as the run
                  lasts, after 3 s, then twice the wait each time, up to a
                  minute
  --mqtt-prefix P the first topic level(s) (default klv7306; UTF-8, at
                  most 200 bytes)
  --mqtt-discovery PREFIX
                  Home Assistant's discovery prefix (default homeassistant):
                  a retained config per channel and quantity before its
                  first value, again on each connection and when Home
                  Assistant's status says online (at most once in 10 s); a
                  value expires after three polling periods, at least 30 s
  --no-mqtt-discovery
                  publish no discovery configs
  --mqtt-user USER
                  log in as USER, with the password of --mqtt-password-file
                  or else of the environment variable KLV_MQTT_PASSWORD; a
                  password is never taken on the command line
  --mqtt-password-file FILE
                  the password: the first line of FILE, a regular file of
                  at most 4 KiB
  --mqtt-tls      connect with TLS, checking the broker's certificate
                  against the system's certificate authorities
  --mqtt-cafile FILE
                  ... against those of FILE (PEM) instead
  --mqtt-required exit with 1 when the broker cannot be reached at the start,
                  saying why (without it the run starts and keeps trying)
  --listen [ADDR:]PORT
                  serve the live values over HTTP, read only: /metrics for
                  Prometheus, /api/current and /api/history?minutes=N as
                  JSON, /events (Server-Sent Events) and a live page on /;
                  without ADDR on 127.0.0.1 alone; with one open to the
                  network (0.0.0.0:9730, [::]:9730) the run warns that the
                  page has no login. Only requests naming this machine (an
                  address, localhost or its host name) are answered. A port
                  that cannot be opened exits 1 before the run starts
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
written, the journal could not be created or taken up, or the MQTT broker
could not be reached at the start with --mqtt-required; 2 for wrong
arguments (a --limits or --corrections file that cannot be read or holds a
mistake among them).
)";

}  // namespace

int RunMonitorCommand(int argc, char** argv) {
    const MonitorOptions o = ParseMonitorArguments(argc, argv);
    // Read once; the --on-alarm commands, which inherit the environment,
    // are no business of the broker's password.
    unsetenv("KLV_MQTT_PASSWORD");
    if (cli::ShowHelp(o.help, kMonitorHelp)) return 0;
    ConsoleLog log;
    log.UseTelegrafMarks(o.format == cli::OutputFormat::Influx);
    MonitorSession session(o, log, stdout);
    std::unique_ptr<MonitorWeb> web;
    if (o.listen) {
        web = std::make_unique<MonitorWeb>(session, o, log);
        if (!web->Start()) return cli::kExitFailure;
    }
    TickPacer::CatchStopSignals();
    if (!session.Begin(std::chrono::steady_clock::now())) return cli::kExitFailure;
    TickPacer pacer{std::chrono::milliseconds(AcquisitionRun::kTickMs)};
    while (pacer.Wait() && session.Step(std::chrono::steady_clock::now())) {
    }
    return session.Finish();
}
