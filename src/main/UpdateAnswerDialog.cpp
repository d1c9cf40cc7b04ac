#include "UpdateAnswerDialog.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>

namespace kavelo {

void showUpdateAnswer(const platform::linuxos::UpdateAnswer& answer)
{
    using Kind = platform::linuxos::UpdateAnswer::Kind;
    static QPointer<QMessageBox> shown;
    if (shown)
        shown->close();

    auto* box = new QMessageBox(answer.kind == Kind::failed ? QMessageBox::Warning : QMessageBox::Information,
        QStringLiteral("Software Update"), answer.text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateAnswer"));
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(QStringLiteral("Software Update"));
    QAbstractButton* ok = box->addButton(QMessageBox::Ok);
    ok->setObjectName(QStringLiteral("updateAnswerOk"));
    ok->setAccessibleName(QStringLiteral("OK"));
    if (answer.kind == Kind::available && answer.page.isValid()) {
        QAbstractButton* open = box->addButton(QStringLiteral("Open Page"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("updateAnswerOpenPage"));
        open->setAccessibleName(QStringLiteral("Open Page"));
        const QUrl page = answer.page;
        QObject::connect(open, &QAbstractButton::clicked, [page] { QDesktopServices::openUrl(page); });
        box->setDefaultButton(qobject_cast<QPushButton*>(open));
    }
    shown = box;
    box->open();
}

} // namespace kavelo
