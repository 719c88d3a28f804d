// "Веб-доступ" in the window: the dialog turns the read-only server on and
// off and moves it to another port, the values served are the session's,
// a port that cannot be opened is an error line and the window goes on,
// and the settings are kept for the next start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <memory>

#include "commandtable.h"
#include "dlgwebaccess.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "loopbackhttp.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "psychrometerframefixture.h"
#include "qtestsupport.h"
#include "testframe.h"
#include "testsupport.h"
#include "windowwebaccess.h"

namespace {

using namespace tarvik_command;
namespace control = web_access_control;

// A socket listening on 127.0.0.1:port for as long as it lives.
class TakenPort {
public:
    TakenPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 1), 0);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

class WebAccessWindowTest : public PsychrometerFrameFixture {
protected:
    // "Веб-доступ...", edited as the user would and saved.
    void SetWebAccess(bool on, int port, bool localOnly = true) {
        frame->modal = [=](QDialog& dialog) {
            Control<QCheckBox>(dialog, control::kOn)->setChecked(on);
            Control<QSpinBox>(dialog, control::kPort)->setValue(port);
            Control<QCheckBox>(dialog, control::kLocalOnly)->setChecked(localOnly);
            Control<QPushButton>(dialog, control::kSave)->click();
            return dialog.result();
        };
        frame->Command(kWebAccess)->trigger();
    }
};

TEST_F(WebAccessWindowTest, OnServesTheSessionsValuesANewPortMovesItOffStopsIt) {
    MakeFrame();
    ASSERT_FALSE(frame->WebAccess().Serving());  // off until turned on
    StoreSamples(1);

    const int port = FreePort();
    SetWebAccess(true, port);
    ASSERT_TRUE(frame->WebAccess().Serving());
    const QString page = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    EXPECT_TRUE(PaneLines().last().endsWith(" Веб-доступ: " + page + " (" + page +
                                            "metrics для Prometheus)"))
        << PaneLines().last().toStdString();
    EXPECT_TRUE(Lines(frame->MessagePane()->Warnings()).isEmpty());  // loopback: no warning

    // Made during the run: the chart's history holds the sample stored
    // before; the values come with the next sample.
    HttpReply history = Http(port, "GET", "/api/history?minutes=60");
    ASSERT_EQ(history.status, 200);
    EXPECT_NE(history.body.find("\"temperature\":[[1767333930,20.0]]"), std::string::npos)
        << history.body;
    StoreSamples(1);
    HttpReply metrics = Http(port, "GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("klv7306_temperature_celsius{device=\"COM1\",channel=\"1\"} 20\n"),
              std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("klv7306_relative_humidity_ratio{device=\"COM1\",channel=\"1\"}"),
              std::string::npos);
    EXPECT_NE(metrics.body.find("klv7306_samples_total{device=\"COM1\"} 1\n"), std::string::npos);

    // Another port: the server moves there.
    const int moved = FreePort();
    SetWebAccess(true, moved);
    EXPECT_EQ(frame->WebAccess().Port(), moved);
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 0);
    EXPECT_EQ(Http(moved, "GET", "/metrics").status, 200);

    SetWebAccess(false, moved);
    EXPECT_FALSE(frame->WebAccess().Serving());
    EXPECT_EQ(Http(moved, "GET", "/metrics").status, 0);
    EXPECT_TRUE(PaneLines().last().endsWith(" Веб-доступ закрыт"));
    EXPECT_TRUE(Lines(frame->MessagePane()->Errors()).isEmpty());
}

TEST_F(WebAccessWindowTest, ATakenPortIsAnErrorLineAndTheWindowGoesOn) {
    MakeFrame();
    auto taken = std::make_unique<TakenPort>();
    const int port = taken->Port();
    SetWebAccess(true, port);
    EXPECT_FALSE(frame->WebAccess().Serving());
    const QStringList errors = Lines(frame->MessagePane()->Errors());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" Веб-доступ не открыт: cannot listen on "
                                                  "127.0.0.1:%1: Address already in use")
                                       .arg(port)))
        << errors[0].toStdString();
    EXPECT_TRUE(notice.texts.empty());  // no box stops the user
    StoreSamples(2);                    // the run goes on

    // Once the port is free, saving the dialog again opens it.
    taken.reset();
    SetWebAccess(true, port);
    EXPECT_TRUE(frame->WebAccess().Serving());
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
}

TEST_F(WebAccessWindowTest, TheSettingsAreKeptAndOnIsOnAgainAtTheNextStart) {
    MakeFrame();
    const int port = FreePort();
    SetWebAccess(true, port);
    ASSERT_TRUE(frame->WebAccess().Serving());
    frame.reset();
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 0);  // gone with the window

    MakeFrame();
    EXPECT_TRUE(frame->WebAccess().Serving());
    EXPECT_EQ(frame->WebAccess().Settings(), (WebAccessSettings{true, port, true}));
    EXPECT_EQ(Http(port, "GET", "/").status, 200);
    EXPECT_TRUE(PaneLines().join('\n').contains(QStringLiteral("127.0.0.1:%1").arg(port)));

    // The dialog opens with what is kept; its link follows the edits.
    frame->modal = [&](QDialog& dialog) {
        EXPECT_TRUE(Control<QCheckBox>(dialog, control::kOn)->isChecked());
        EXPECT_EQ(Control<QSpinBox>(dialog, control::kPort)->value(), port);
        auto* link = Control<QLabel>(dialog, control::kLink);
        EXPECT_EQ(link->accessibleName(), QStringLiteral("http://127.0.0.1:%1/").arg(port));
        Control<QSpinBox>(dialog, control::kPort)->setValue(8080);
        EXPECT_EQ(link->accessibleName(), QStringLiteral("http://127.0.0.1:8080/"));
        EXPECT_TRUE(link->text().contains(QStringLiteral("<a href=\"http://127.0.0.1:8080/\">")));
        Control<QCheckBox>(dialog, control::kLocalOnly)->setChecked(false);
        EXPECT_FALSE(link->accessibleName().startsWith(QStringLiteral("http://127.0.0.1")));
        return int{QDialog::Rejected};  // "Выход": nothing changes
    };
    frame->Command(kWebAccess)->trigger();
    EXPECT_EQ(frame->WebAccess().Port(), port);
    SetWebAccess(false, port);
    frame.reset();
    MakeFrame();
    EXPECT_FALSE(frame->WebAccess().Serving());
    EXPECT_EQ(frame->WebAccess().Settings(), (WebAccessSettings{false, port, true}));
}

}  // namespace
