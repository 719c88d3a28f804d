#include "programsettings.h"

#include <QFile>

namespace program_settings {

QSettings Of(const QString& program) {
    return QSettings(QString::fromUtf8(kOrganization), program);
}

bool TakeOverOldFile(const QString& program) {
    QSettings settings = Of(program);
    const QSettings old(QString::fromUtf8(kOldOrganization), program);
    if (QFile::exists(settings.fileName()) || !QFile::exists(old.fileName())) return false;
    const QStringList keys = old.allKeys();
    for (const QString& key : keys) settings.setValue(key, old.value(key));
    settings.sync();
    return !keys.isEmpty();
}

}  // namespace program_settings
