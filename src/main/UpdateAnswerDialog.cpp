#include "UpdateAnswerDialog.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kavelo {

void showUpdateAnswer(const platform::linuxos::UpdateAnswer& answer)
{
    using Kind = platform::linuxos::UpdateAnswer::Kind;
    static QPointer<QMessageBox> shown;
    if (shown) {
        shown->hide();
        shown->deleteLater();
    }

    auto* box = new QMessageBox(answer.kind == Kind::failed ? QMessageBox::Warning : QMessageBox::Information,
        QStringLiteral("Software Update"), answer.text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateAnswer"));
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(QStringLiteral("Software Update"));
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setObjectName(QStringLiteral("updateAnswerOk"));
    ok->setAccessibleName(QStringLiteral("OK"));
    box->setEscapeButton(ok);
    if (answer.kind == Kind::available && answer.page.isValid()) {
        QPushButton* open = box->addButton(QStringLiteral("Open Page"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("updateAnswerOpenPage"));
        open->setAccessibleName(QStringLiteral("Open Page"));
        const QUrl page = answer.page;
        QObject::connect(open, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
        box->setDefaultButton(open);
    }
    shown = box;
    box->open();
}

} // namespace kavelo
