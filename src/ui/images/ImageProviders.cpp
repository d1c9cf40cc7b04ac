/*
 * Registers the interface's three image providers with a QML engine, and finds the
 * application-icon provider again by its name.
 */
#include "ui/images/ImageProviders.h"

#include "ui/images/AppIconProvider.h"
#include "ui/images/BrandImageProvider.h"
#include "ui/images/SymbolImageProvider.h"

#include <QQmlEngine>

namespace kavelo::ui {

void installImageProviders(QQmlEngine& engine, platform::Launching* launching)
{
    // Kept in a local so the brand provider can draw through this same instance; the engine owns
    // both.
    auto* symbols = new SymbolImageProvider();
    engine.addImageProvider(QStringLiteral("symbol"), symbols);
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider(launching));
    engine.addImageProvider(QStringLiteral("brand"), new BrandImageProvider(*symbols));
}

AppIconProvider* appIconProvider(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    // The cast gives null when "appicon" is absent or is another kind of provider.
    return dynamic_cast<AppIconProvider*>(engine->imageProvider(QStringLiteral("appicon")));
}

} // namespace kavelo::ui
