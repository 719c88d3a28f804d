#include "comport.h"
#include "maker.h"
#include "pelmaraapp.h"
#include "standarddescriptors.h"
#include "startoptions.h"
#include "stdoutlineerrors.h"

namespace {
constexpr const char* kUsage =
    R"(Usage: pelmara [--workdir DIR | --user-workdir]

Reads a range of the KLV 7306 thermometer's archive records over a serial
port into a spreadsheet file.

  --workdir DIR    keep ComPort.ini and the output file in DIR (created
                   when missing) instead of the current folder
  --user-workdir   the same in ~/.local/share/klv7306 ($XDG_DATA_HOME),
                   as the desktop menu entry starts it
  --help           this text
  --version        the program's name and version
)";
}  // namespace

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    StartOptions options = ParseStartOptions(argc, argv, false);
    if (const int done = PrepareStart(options, "pelmara", KLV_PELMARA_VERSION, kUsage); done >= 0)
        return done;
    CComPort ports(PrintLineErrorToStdout);
    CPelmaraApp app(options.restCount, options.rest.data());
    return app.Run(ports, options.folderProblem);
}
