#include "ui/support/TypesRead.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace kavelo::test {
namespace {

TypesRead* current = nullptr;
// The handler before the first TypesRead: a handler installed later (a harness's) may still pass
// messages here once its TypesRead is gone.
QtMessageHandler before = nullptr;
bool installed = false;

} // namespace

TypesRead::TypesRead()
{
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
    current = nullptr;
}

void TypesRead::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.qml.import") == 0) {
        if (current) {
            static const QRegularExpression file(QStringLiteral(R"(/(\w+\.qml)\b)"));
            for (const auto& match : file.globalMatch(message))
                current->m_files.insert(match.captured(1));
        }
        return;
    }
    if (before)
        before(type, context, message);
}

} // namespace kavelo::test
