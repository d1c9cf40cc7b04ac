/*
 * Serves the palette, fonts, icons and workspace colours to QML. Each colour getter picks a light
 * or dark value from ThemePalette at call time, according to `dark()`, which combines the chosen
 * appearance with the desktop's scheme. Both setters emit `paletteChanged` only when that combined
 * result flips, so bindings on colours re-read just then. Fonts are built once in the constructor,
 * and count widths are measured and cached per font and text.
 */
#include "ui/theme/Theme.h"

#include "ui/logic/ThemePalette.h"
#include "ui/logic/WorkspaceIcons.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>

namespace kavelo::ui {

namespace TP = ThemePalette;

namespace {

// Qt Quick turns point sizes into pixels with the screen's logical resolution; the interface's
// sizes are in device-independent pixels, so they are converted back here.
qreal pointsFor(qreal pixels)
{
    // 96 is used when there is no screen or its resolution reads as zero. For example, 13 pixels
    // at 96 dpi give 9.75 points.
    qreal dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInchY() > 0)
        dpi = screen->logicalDotsPerInchY();
    return pixels * 72.0 / dpi;
}

bool paletteLooksDark()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so a window colour below the midpoint counts as dark. This
    // only seeds `systemDark` until the application sets it.
    return window.lightness() < 128;
}

} // namespace

Theme::Theme(QObject* parent)
    : QObject(parent)
    , m_systemDark(paletteLooksDark())
    , m_meta(systemFont(11.5, QFont::Medium))
    , m_mono(systemFont(10.5, QFont::Medium))
    , m_section(systemFont(11, QFont::DemiBold))
{
    // Inter's default digits are proportional and Qt 6.4 cannot ask for its tabular ones: a count
    // keeps its width by its box (`countWidth`), in the interface's one family, so that the first
    // frame opens no other face.
    m_mono.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
    // Only the family changes after `systemFont`, so the mono font keeps its 10.5 size and Medium
    // weight.
    m_mono.setStyleHint(QFont::Monospace);
}

Theme* Theme::of(QQmlEngine& engine)
{
    // Looks up the type registered as the Theme singleton of module Kavelo.Theme 1.0, so that C++
    // code gets the same instance QML uses.
    const int id = qmlTypeId("Kavelo.Theme", 1, 0, "Theme");
    return engine.singletonInstance<Theme*>(id);
}

QFont Theme::systemFont(qreal size, int weight)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Inter"), QStringLiteral("DejaVu Sans") });
    font.setPointSizeF(pointsFor(size));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QString Theme::appearance() const
{
    return QString::fromUtf8(TP::text(static_cast<TP::Appearance>(m_appearance)).data());
}

void Theme::setAppearance(const QString& appearance)
{
    const auto parsed = TP::appearanceFromText(appearance.toStdString());
    // Unknown text and an unchanged appearance both return without emitting anything.
    if (!parsed || static_cast<int>(*parsed) == m_appearance)
        return;
    const bool wasDark = dark();
    m_appearance = static_cast<int>(*parsed);
    emit appearanceChanged();
    // For example, going from "system" to "dark" while the desktop is already dark changes
    // `appearance` but not the palette.
    if (dark() != wasDark)
        emit paletteChanged();
}

void Theme::setSystemDark(bool systemDark)
{
    if (systemDark == m_systemDark)
        return;
    const bool wasDark = dark();
    m_systemDark = systemDark;
    emit systemDarkChanged();
    if (dark() != wasDark)
        emit paletteChanged();
}

bool Theme::dark() const
{
    return TP::isDark(static_cast<TP::Appearance>(m_appearance), m_systemDark);
}

QColor Theme::resolve(std::uint32_t light, std::uint32_t darkValue) const
{
    // `QColor::fromRgb` ignores the alpha byte of the packed value, so every token is opaque.
    return QColor::fromRgb(dark() ? darkValue : light);
}

// Each token getter reads the palette entry of the same name, so adding a token needs a
// ThemePalette entry, a line here and a property in the header.
#define KAVELO_TOKEN(name)                                                                                             \
    QColor Theme::name() const                                                                                         \
    {                                                                                                                  \
        return resolve(TP::name.light, TP::name.dark);                                                                 \
    }
KAVELO_TOKEN(canvas)
KAVELO_TOKEN(surface)
KAVELO_TOKEN(raised)
KAVELO_TOKEN(muted)
KAVELO_TOKEN(fg)
KAVELO_TOKEN(fgMuted)
KAVELO_TOKEN(hairline)
KAVELO_TOKEN(hairlineStrong)
KAVELO_TOKEN(accent)
KAVELO_TOKEN(accentSolid)
KAVELO_TOKEN(accentFg)
KAVELO_TOKEN(accentSoft)
KAVELO_TOKEN(destructive)
KAVELO_TOKEN(success)
KAVELO_TOKEN(warning)
#undef KAVELO_TOKEN

QColor Theme::statusColor(int status) const
{
    // Values outside the Status range fall back to the colour of `done`.
    const auto value = status >= 0 && status <= static_cast<int>(TP::Status::failed) ? static_cast<TP::Status>(status)
                                                                                     : TP::Status::done;
    const auto colour = TP::statusColor(value);
    return resolve(colour.light, colour.dark);
}

QStringList Theme::icons() const
{
    QStringList symbols;
    for (const auto& icon : WorkspaceIcons::all())
        symbols.append(QString::fromUtf8(icon.symbol.data(), qsizetype(icon.symbol.size())));
    return symbols;
}

QString Theme::iconLabel(const QString& symbol) const
{
    const std::string_view label = WorkspaceIcons::label(symbol.toStdString());
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

QStringList Theme::colors() const
{
    return { QStringLiteral("coral"), QStringLiteral("amber"), QStringLiteral("lime"), QStringLiteral("teal"),
        QStringLiteral("sky"), QStringLiteral("violet"), QStringLiteral("rose"), QStringLiteral("slate") };
}

QColor Theme::color(const QString& name) const
{
    const TP::Rgb rgb = TP::workspaceColor(name.toStdString());
    // The workspace colour comes as fractional red, green and blue components.
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

QFont Theme::font(qreal size, int weight) const
{
    return systemFont(size, weight);
}

qreal Theme::countBoxWidth(const QFont& font, const QString& text)
{
    // Remembered by font and text: a card given another workspace (every key typed in the search)
    // measures its counts again, and the counts shown are few. Past the bound, a font's widths are
    // measured afresh.
    constexpr qsizetype remembered = 4096;
    // Each thread keeps its own cache, so no lock is needed.
    thread_local QHash<QString, QHash<QString, qreal>> known;
    // `font.key()` stands for family, size and weight together, so each distinct font has its own
    // map of widths.
    QHash<QString, qreal>& widths = known[font.key()];
    if (const auto found = widths.constFind(text); found != widths.cend())
        return *found;
    // Only this font's map is emptied; other fonts keep their widths.
    if (widths.size() >= remembered)
        widths.clear();
    const QFontMetricsF metrics(font);
    qreal widestDigit = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QLatin1Char(digit)));
    QString others;
    int digits = 0;
    // For example, "+12" gives others "+" and 2 digits, so its width is the advance of "+" plus
    // twice the widest digit.
    for (const QChar ch : text) {
        if (ch >= u'0' && ch <= u'9')
            ++digits;
        else
            others.append(ch);
    }
    const qreal width = metrics.horizontalAdvance(others) + qreal(digits) * widestDigit;
    widths.insert(text, width);
    return width;
}

} // namespace kavelo::ui
