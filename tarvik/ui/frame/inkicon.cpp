/*
 * Paints single-colour SVG icons in the palette's current button text colour. paint() asks
 * pixmap() for an image in device pixels, and pixmap() takes it from the global pixmap cache or
 * renders it anew. The ink is part of the cache key, so a changed palette leads to a fresh drawing
 * without any invalidation.
 */
#include "inkicon.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <utility>

InkIconEngine::InkIconEngine(QByteArray svg) : svg_(std::move(svg)) {}

void InkIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                          QIcon::State state) {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
    // At a ratio of 2 a 16x16 rectangle gets a 32x32 image, which stays sharp on a dense screen.
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, drawn);
}

QPixmap InkIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    const QColor ink = QApplication::palette().color(QPalette::Normal, QPalette::ButtonText);
    // Drawn once per size, mode and ink: a paint costs a cache look-up.
    const QString cacheKey = QStringLiteral("ink:%1:%2x%3:%4:%5")
                                 .arg(qHash(svg_))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(int(mode))
                                 .arg(ink.rgba());
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached)) return cached;

    QByteArray svg = svg_;
    // Replaced in a copy: svg_ must keep the placeholder for the next ink.
    svg.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap drawn(size);
    // A new pixmap's contents are undefined until filled.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    if (mode != QIcon::Normal) {
        // Greyed or highlighted the way the style does it for any icon.
        QStyleOption option;
        option.palette = QApplication::palette();
        drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }
    QPixmapCache::insert(cacheKey, drawn);
    return drawn;
}

QIconEngine* InkIconEngine::clone() const {
    return new InkIconEngine(svg_);
}

QString InkIconEngine::key() const {
    return QStringLiteral("InkIconEngine");
}

QIcon InkIcon(const QByteArray& svg) {
    // QIcon takes ownership of the engine.
    return QIcon(new InkIconEngine(svg));
}

QIcon InkIconFromFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives a null icon.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return InkIcon(file.readAll());
}
