#include "ui/support/TypesRead.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <mutex>

namespace kavelo::test {
namespace {

// Guards `current` and its record: the engine's loader thread logs while the main thread reads or
// ends the record.
std::mutex lock;
TypesRead* current = nullptr;
// The handler before the first TypesRead: a handler installed later (a harness's) may still pass
// messages here once its TypesRead is gone.
QtMessageHandler before = nullptr;
bool installed = false;

} // namespace

TypesRead::TypesRead()
{
    const std::scoped_lock locked(lock);
    current = this;
    if (!installed) {
        before = qInstallMessageHandler(&TypesRead::handler);
        installed = true;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.import.debug=true"));
}

TypesRead::~TypesRead()
{
    QLoggingCategory::setFilterRules(QString());
    const std::scoped_lock locked(lock);
    current = nullptr;
}

bool TypesRead::read(const QString& fileName) const
{
    const std::scoped_lock locked(lock);
    return m_files.contains(fileName);
}

void TypesRead::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.qml.import") == 0) {
        static const QRegularExpression file(QStringLiteral(R"(/(\w+\.qml)\b)"));
        const std::scoped_lock locked(lock);
        if (current) {
            for (const auto& match : file.globalMatch(message))
                current->m_files.insert(match.captured(1));
        }
        return;
    }
    if (before)
        before(type, context, message);
}

} // namespace kavelo::test
