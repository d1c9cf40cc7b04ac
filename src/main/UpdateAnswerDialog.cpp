/*
 * Shows update-check answers, and notices that a page could not be opened, as message boxes that
 * open without blocking and delete themselves when closed. Both kinds go through replacingBox,
 * which hides and schedules deletion of the box held by one shared QPointer before it makes the
 * next. So at most one such box is open at a time. When the opener returns false, showUnopened is
 * queued and replaces the answer box with the address and a copy button.
 */
#include "UpdateAnswerDialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kavelo {

namespace {

// The one window of an answer: a newer one replaces it.
QPointer<QMessageBox>& shownBox()
{
    static QPointer<QMessageBox> shown;
    return shown;
}

QMessageBox* replacingBox(QMessageBox::Icon icon, const QString& text)
{
    // The QPointer turns null once the earlier box has deleted itself on close, so only a box that
    // still exists is hidden and deleted here.
    QPointer<QMessageBox>& shown = shownBox();
    if (shown) {
        shown->hide();
        shown->deleteLater();
    }
    auto* box = new QMessageBox(icon, QStringLiteral("Software Update"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text keeps the answer's text and the page address from being read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAccessibleName(QStringLiteral("Software Update"));
    shown = box;
    return box;
}

QPushButton* addOk(QMessageBox* box, const QString& name)
{
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setObjectName(name);
    ok->setAccessibleName(QStringLiteral("OK"));
    // Pressing Escape then acts as OK, which closes the box.
    box->setEscapeButton(ok);
    return ok;
}

// Says that `page` could not be opened, with its address to select or copy.
void showUnopened(const QUrl& page)
{
    const QString address = page.toString();
    QMessageBox* box = replacingBox(QMessageBox::Warning,
        QStringLiteral("The page could not be opened: no web browser could be started. Its address, to open it "
                       "elsewhere:\n\n")
            + address);
    box->setObjectName(QStringLiteral("updatePageUnopened"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box->addButton(QStringLiteral("Copy Address"), QMessageBox::AcceptRole);
    copy->setObjectName(QStringLiteral("updatePageCopy"));
    copy->setAccessibleName(QStringLiteral("Copy Address"));
    QObject::connect(copy, &QPushButton::clicked, [address] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(address);
    });
    addOk(box, QStringLiteral("updatePageUnopenedOk"));
    // Enter presses Copy Address rather than OK.
    box->setDefaultButton(copy);
    box->open();
}

} // namespace

bool openInBrowser(const QUrl& page)
{
    return QDesktopServices::openUrl(page);
}

void showUpdateAnswer(const platform::linuxos::UpdateAnswer& answer, const PageOpener& open)
{
    using Kind = platform::linuxos::UpdateAnswer::Kind;
    // Only a failed answer gets the warning icon; every other kind is shown as information.
    QMessageBox* box
        = replacingBox(answer.kind == Kind::failed ? QMessageBox::Warning : QMessageBox::Information, answer.text);
    box->setObjectName(QStringLiteral("updateAnswer"));
    addOk(box, QStringLiteral("updateAnswerOk"));
    if (answer.kind == Kind::available && answer.page.isValid()) {
        QPushButton* button = box->addButton(QStringLiteral("Open Page"), QMessageBox::AcceptRole);
        button->setObjectName(QStringLiteral("updateAnswerOpenPage"));
        button->setAccessibleName(QStringLiteral("Open Page"));
        // The lambda keeps its own copies of the page and the opener, so neither the answer nor
        // the caller's opener has to outlive the box.
        const QUrl page = answer.page;
        // (After the box has closed for the click: the window that says so replaces it.)
        QObject::connect(button, &QPushButton::clicked, [page, open] {
            if (!open(page))
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [page] { showUnopened(page); }, Qt::QueuedConnection);
        });
        box->setDefaultButton(button);
    }
    box->open();
}

} // namespace kavelo
