// The answer of an update check the person asked for, as a person uses its window: a click on
// "Open Page" opens the feed's page in the browser, or, when no browser can be opened, a window
// says so and gives the address to copy.
#include "main/UpdateAnswerDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kavelo;
using platform::linuxos::UpdateAnswer;

namespace {

// The shown answer window named `name`, or null.
QMessageBox* shownBox(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->objectName() == name)
            return box;
    }
    return nullptr;
}

void click(QMessageBox* box, const QString& button)
{
    auto* pressed = box ? box->findChild<QPushButton*>(button) : nullptr;
    ASSERT_NE(pressed, nullptr) << button.toStdString();
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

TEST(UpdateAnswer, OpenPageOpensTheBrowserOrSaysItCouldNotWithTheAddressToCopy)
{
    UpdateAnswer answer;
    answer.kind = UpdateAnswer::Kind::available;
    answer.text = QStringLiteral("Kavelo 2.0 is available. You have 1.0.");
    answer.version = QStringLiteral("2.0");
    answer.page = QUrl(QStringLiteral("https://kavelo.test/releases/2.0"));
    const QString address = answer.page.toString();

    for (const bool browser : { true, false }) {
        SCOPED_TRACE(browser ? "a browser" : "no browser");
        QList<QUrl> opened;
        showUpdateAnswer(answer, [&opened, browser](const QUrl& page) {
            opened << page;
            return browser;
        });
        QMessageBox* box = shownBox(QStringLiteral("updateAnswer"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), answer.text);
        click(box, QStringLiteral("updateAnswerOpenPage"));
        EXPECT_EQ(opened, QList<QUrl> { answer.page });
        EXPECT_EQ(shownBox(QStringLiteral("updateAnswer")), nullptr);

        QMessageBox* unopened = shownBox(QStringLiteral("updatePageUnopened"));
        if (browser) {
            EXPECT_EQ(unopened, nullptr);
            continue;
        }
        ASSERT_NE(unopened, nullptr) << "a click that opens nothing says so";
        EXPECT_TRUE(unopened->text().startsWith(QStringLiteral("The page could not be opened")))
            << unopened->text().toStdString();
        EXPECT_TRUE(unopened->text().endsWith(address)) << unopened->text().toStdString();
        EXPECT_TRUE(unopened->textInteractionFlags() & Qt::TextSelectableByMouse);
        QGuiApplication::clipboard()->clear();
        click(unopened, QStringLiteral("updatePageCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
        EXPECT_EQ(shownBox(QStringLiteral("updatePageUnopened")), nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
