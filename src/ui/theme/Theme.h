#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kavelo::ui {

// The interface's tokens: the adaptive palette (light and dark values), fonts, corner radii, the
// workspace icon names and the workspace colours. One instance per QML engine; the application
// sets `appearance` from the user's choice and `systemDark` from the desktop's colour scheme.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY paletteChanged)
    Q_PROPERTY(QColor canvas READ canvas NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY paletteChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY paletteChanged)
    Q_PROPERTY(QColor fg READ fg NOTIFY paletteChanged)
    Q_PROPERTY(QColor fgMuted READ fgMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY paletteChanged)
    Q_PROPERTY(QColor hairlineStrong READ hairlineStrong NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSolid READ accentSolid NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentFg READ accentFg NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY paletteChanged)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY paletteChanged)
    Q_PROPERTY(QColor success READ success NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QFont meta READ meta CONSTANT)
    Q_PROPERTY(QFont mono READ mono CONSTANT)
    Q_PROPERTY(QFont section READ section CONSTANT)
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(qreal controlRadius READ controlRadius CONSTANT)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)

public:
    explicit Theme(QObject* parent = nullptr);

    // The engine's instance (made on first use).
    static Theme* of(QQmlEngine& engine);

    // "system", "light" or "dark"; any other text is ignored.
    QString appearance() const;
    void setAppearance(const QString& appearance);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool dark() const;

    QColor canvas() const;
    QColor surface() const;
    QColor raised() const;
    QColor muted() const;
    QColor fg() const;
    QColor fgMuted() const;
    QColor hairline() const;
    QColor hairlineStrong() const;
    QColor accent() const;
    QColor accentSolid() const;
    QColor accentFg() const;
    QColor accentSoft() const;
    QColor destructive() const;
    QColor success() const;
    QColor warning() const;

    QFont meta() const { return m_meta; }
    QFont mono() const { return m_mono; }
    QFont section() const { return m_section; }
    qreal cardRadius() const { return 12; }
    qreal controlRadius() const { return 8; }
    QStringList icons() const;
    QStringList colors() const;

    // The colour of a status dot, for a status (ThemePalette::Status) as a list model's role gives
    // it; an unknown value gives the accent.
    Q_INVOKABLE QColor statusColor(int status) const;
    // The name a person reads for a workspace icon's symbol ("Layers" for "square.stack.3d.up").
    Q_INVOKABLE QString iconLabel(const QString& symbol) const;
    // A workspace colour by name; any unknown name gives slate grey.
    Q_INVOKABLE QColor color(const QString& name) const;
    // The system font at `size` points (halves allowed) and `weight` (QFont::Weight).
    Q_INVOKABLE QFont font(qreal size, int weight) const;
    // The width of a count's box: `text` in `font` with each digit as wide as the font's widest
    // digit, so that a count keeps its width as it changes ("+8" and "+9" alike, "12" and "18").
    Q_INVOKABLE qreal countWidth(const QFont& font, const QString& text) const { return countBoxWidth(font, text); }

    // The system font at `size` points, usable outside QML (painted items).
    static QFont systemFont(qreal size, int weight);
    // `countWidth`, usable outside QML.
    static qreal countBoxWidth(const QFont& font, const QString& text);

signals:
    void appearanceChanged();
    void systemDarkChanged();
    void paletteChanged();

private:
    QColor resolve(std::uint32_t light, std::uint32_t dark) const;

    int m_appearance = 0; // ThemePalette::Appearance
    bool m_systemDark = false;
    QFont m_meta;
    QFont m_mono;
    QFont m_section;
};

} // namespace kavelo::ui
