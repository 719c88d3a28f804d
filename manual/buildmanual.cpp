// Lays the manual out as a PDF once its pictures are drawn.
// Usage: klv7306-manual SOURCE.md FOLDER OUT.pdf (pictures in FOLDER/images)
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "manualpdf.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: klv7306-manual SOURCE.md FOLDER OUT.pdf\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString pdf = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    QString error;
    if (!QDir().mkpath(QFileInfo(pdf).absolutePath()) ||
        !WriteManualPdf(QString::fromLocal8Bit(argv[1]),
                        QDir(QString::fromLocal8Bit(argv[2])).absolutePath(), pdf, &error)) {
        std::fprintf(stderr, "klv7306-manual: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
