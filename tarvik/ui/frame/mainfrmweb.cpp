// The main frame and "Веб-доступ": the live values for a browser and for
// Prometheus, turned on at start when they were on, and the dialog.
#include <QSettings>

#include "dlgwebaccess.h"
#include "keptsettings.h"
#include "mainfrm.h"
#include "programsettings.h"
#include "tarviktexts.h"
#include "utf8text.h"
#include "windowwebaccess.h"

namespace {

QSettings KeptSettings() {
    return program_settings::Of(Text(tarvik_text::kTitle));
}

}  // namespace

void CMainFrame::CreateWebAccess() {
    webAccess_ =
        std::make_unique<WindowWebAccess>(session_->Engine(), program_, session_->Time(), [this] {
            // The instrument as the tool names it by default: the port of
            // ComPort.ini when the server is turned on.
            int port = CIniFile::kDefaultPort;
            if (!session_->IniFile().ReadNumComPort(&port)) port = CIniFile::kDefaultPort;
            return web::PublisherSetup{SerialLine::PortName(port)};
        });
    webAccess_->Apply(kept_settings::ReadWebAccess(KeptSettings()));
}

void CMainFrame::OnWebAccess() {
    CDlgWebAccess dialog(webAccess_->Settings(), this);
    if (RunModal(dialog) != QDialog::Accepted) return;
    const WebAccessSettings settings = dialog.Settings();
    QSettings kept = KeptSettings();
    kept_settings::WriteWebAccess(kept, settings);
    webAccess_->Apply(settings);
}
