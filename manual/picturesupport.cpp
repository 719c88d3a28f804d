#include "picturesupport.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

bool EnterPictureSandbox(const QTemporaryDir& home) {
    if (!home.isValid()) return false;
    const QByteArray path = home.path().toLocal8Bit();
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "KLV7306_PORTS_DIR"})
        setenv(variable, path.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return chdir(path.constData()) == 0;
}

bool SaveWindowPicture(QWidget& window, const QString& folder, const char* name, QString* error) {
    window.show();
    QApplication::processEvents();
    const QString path = folder + "/" + name;
    if (window.grab().save(path, "PNG")) return true;
    *error = "cannot write " + path;
    return false;
}

int RunPictureProgram(int argc, char** argv, bool (*draw)(const QString& folder, QString* error)) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir home;
    if (!EnterPictureSandbox(home) || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "%s: no folder to draw in\n", argv[0]);
        return 1;
    }
    QApplication app(argc, argv);
    QString error;
    if (draw(folder, &error)) return 0;
    std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error));
    return 1;
}
