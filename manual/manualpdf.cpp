#include "manualpdf.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace {

// Narrows every picture wider than the text column, keeping its proportions.
void FitPictures(QTextDocument& document, const QString& baseFolder, qreal textWidth) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image(baseFolder + "/" + format.name());
            if (image.isNull()) continue;
            const qreal width = std::min<qreal>(textWidth, image.width());
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

}  // namespace

bool WriteManualPdf(const QString& markdownPath, const QString& baseFolder, const QString& pdfPath,
                    QString* error) {
    QFile source(markdownPath);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = markdownPath + ": " + source.errorString();
        return false;
    }
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(baseFolder + "/"));
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(pdfPath);
    writer.setTitle(QStringLiteral("Tarvik, Pelmara, klv7306: руководство пользователя"));
    writer.setCreator(QStringLiteral("klv7306-manual"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    // The document is laid out in points of the page: pictures of a window
    // are scaled to the column, not drawn at one point a pixel past its edge.
    const qreal columnPoints = writer.pageLayout().paintRect(QPageLayout::Point).width();
    FitPictures(document, baseFolder, columnPoints);
    document.print(&writer);
    if (!QFile::exists(pdfPath)) {
        *error = "cannot write " + pdfPath;
        return false;
    }
    return true;
}
