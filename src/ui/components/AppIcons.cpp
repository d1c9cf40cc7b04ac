/*
 * Forwards to AppIconProvider::address so that QML reaches it through a singleton.
 */
#include "ui/components/AppIcons.h"

#include "ui/images/AppIconProvider.h"

namespace kavelo::ui {

QUrl AppIcons::address(const QString& bundleIdentifier, const QString& location, bool desaturated) const
{
    return AppIconProvider::address(bundleIdentifier, location, desaturated);
}

} // namespace kavelo::ui
