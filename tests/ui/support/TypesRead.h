#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace kavelo::test {

// The QML files a QML engine reads while this lives, from the engine's import log (each file whose
// imports are resolved, each file a type name resolves to), by file name: what a window reads for
// its first frame, as against what it names only by path for later.
//
//     const TypesRead types;                      // before the engine reads anything
//     harness.load(...);
//     EXPECT_FALSE(types.read("ThemedMenu.qml"));
//
// Make it before a QmlHarness (whose message handler passes the log on to this one's). The engine's
// loader thread logs too, also while this is being destroyed: every use of the record is locked.
class TypesRead {
public:
    TypesRead();
    ~TypesRead();
    TypesRead(const TypesRead&) = delete;
    TypesRead& operator=(const TypesRead&) = delete;

    bool read(const QString& fileName) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QSet<QString> m_files;
};

} // namespace kavelo::test
