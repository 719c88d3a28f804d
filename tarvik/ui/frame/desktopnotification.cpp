#include "desktopnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

// Whether a session bus can be there at all: without its address nor the
// usual socket, connecting would only try to launch one.
bool SessionBusExpected() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void SendDesktopNotification(const QString& summary, const QString& body) {
    if (!SessionBusExpected()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));  // critical
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.klv7306.Tarvik"));
    notify << QStringLiteral("Tarvik") << 0u << QStringLiteral("org.klv7306.Tarvik") << summary
           << body << QStringList() << hints << -1;
    // No reply awaited: a missing service answers with an error nobody waits for.
    notify.setAutoStartService(false);
    bus.send(notify);
}
