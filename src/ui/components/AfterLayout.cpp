/*
 * Only the constructor is defined here; laidOut comes from updatePolish.
 */
#include "ui/components/AfterLayout.h"

namespace kavelo::ui {

AfterLayout::AfterLayout(QQuickItem* parent)
    : QQuickItem(parent)
{
}

} // namespace kavelo::ui
