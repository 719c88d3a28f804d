#pragma once

#include <QByteArray>
#include <QIcon>
#include <QIconEngine>

// An icon drawn from SVG in which "currentColor" stands for the palette's
// button text colour: its line art is dark on the light looks and light on
// the black one, and it follows a change of look on the next paint.
class InkIconEngine : public QIconEngine {
public:
    explicit InkIconEngine(QByteArray svg);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QByteArray svg_;
};

// The icon of SVG text, or of an SVG file (a resource path).
QIcon InkIcon(const QByteArray& svg);
QIcon InkIconFromFile(const QString& path);
