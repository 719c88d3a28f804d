#include "webaccesssettings.h"

#include <QSysInfo>

web::ListenAddress WebAccessSettings::Address() const {
    web::ListenAddress address;
    address.port = port;
    if (!localOnly) {
        address.host = "0.0.0.0";
        address.explicitHost = true;
    }
    return address;
}

QString WebAccessSettings::PageAddress() const {
    QString host = QStringLiteral("127.0.0.1");
    if (!localOnly) {
        const QString name = QSysInfo::machineHostName();
        if (!name.isEmpty()) host = name;
    }
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}
