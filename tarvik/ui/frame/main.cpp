#include <string>

#include "comport.h"
#include "maker.h"
#include "rendercommand.h"
#include "standarddescriptors.h"
#include "startoptions.h"
#include "stdoutlineerrors.h"
#include "tarvikapp.h"

namespace {
constexpr const char* kUsageLine =
    "Usage: tarvik [--workdir DIR | --user-workdir] [--open [FILE.kr]] [NAME]\n";
constexpr const char* kDescription =
    R"(
Live measurements of the KLV 7306 thermometer: polls it on a serial port,
keeps a day of samples, draws the chart, saves .kr files and spreadsheet
exports, starts the archive reader pelmara.

  --workdir DIR    keep ComPort.ini, Color.ini and the output files in DIR
                   (created when missing) instead of the current folder
  --user-workdir   the same in ~/.local/share/klv7306 ($XDG_DATA_HOME),
                   as the desktop menu entry starts it
  --open [FILE]    load the measurements of FILE, as "Открыть" does
  NAME             the document's name (nothing is loaded)
  --help           this text
  --version        the program's name and version
)";
constexpr const char* kManual =
    R"(
The user manual: "Справка" -> "Руководство пользователя", or Tarvik.pdf in
/usr/share/doc/klv7306.
)";
}  // namespace

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    if (IsRenderRequest(argc, argv)) return RunRenderCommand(argc, argv);
    const std::string usage =
        std::string(kUsageLine) + kRenderUsageLine + kDescription + kRenderOptionText + kManual;
    StartOptions options = ParseStartOptions(argc, argv, true);
    if (const int done = PrepareStart(options, "tarvik", KLV_TARVIK_VERSION, usage.c_str());
        done >= 0)
        return done;
    CComPort ports(PrintLineErrorToStdout);
    CTarvikApp app(options.restCount, options.rest.data());
    return app.Run(ports, QString::fromLocal8Bit(options.openFile.c_str()), options.folderProblem);
}
