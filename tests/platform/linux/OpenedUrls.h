#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace kavelo::test {

// Records the addresses QDesktopServices opens for a scheme, in place of the desktop's handler,
// while it exists.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    explicit OpenedUrls(QString scheme = QStringLiteral("file"));
    ~OpenedUrls() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QString m_scheme;
};

} // namespace kavelo::test
