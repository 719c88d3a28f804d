#pragma once

#include <QString>

// Lays out the manual's Markdown source as an A4 PDF: headings, paragraphs,
// lists, tables, code and the pictures the source names (relative to
// pictureFolder's parent), each picture scaled down to the text width.
bool WriteManualPdf(const QString& markdownPath, const QString& baseFolder, const QString& pdfPath,
                    QString* error);
