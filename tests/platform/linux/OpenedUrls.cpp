/*
 * Registers itself as the QDesktopServices handler for one scheme while it exists, through its
 * `open` slot, and appends each address it is given to `urls`.
 */
#include "OpenedUrls.h"

#include <QDesktopServices>

namespace kavelo::test {

OpenedUrls::OpenedUrls(QString scheme)
    : m_scheme(std::move(scheme))
{
    QDesktopServices::setUrlHandler(m_scheme, this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(m_scheme);
}

void OpenedUrls::open(const QUrl& url)
{
    urls.append(url);
}

} // namespace kavelo::test
