// The start-up benchmark's window of the main window's kind: a plain application window with a tool
// bar (a text field and three buttons) over a grid of six cards, each a rounded rectangle with
// three texts and an image, of the main window's size and in the program's way of making controls
// (Qt Quick Templates given plain rectangles and texts, as the program's own controls are; no
// Controls style), in the interface's fonts. Its content is what a window of this kind must make,
// with nothing of the program's own: no model, no theme, no images drawn by the program. With
// KAVELO_FIRST_FRAME set it prints, as kavelo does, when its first frame is out and when the first
// frame that shows the six cards with their images is out (the items are looked at while the frame
// takes them, as kavelo does), with the resident memory then and its peak and the process's CPU
// time so far, and quits.
// Built as kavelo_reference_window_linked (KAVELO_REFERENCE_AS_LINKED), it is a QApplication and
// loads the libraries the program links, so that the cost of their being there is seen apart.
#include "Moment.h"

#ifdef KAVELO_REFERENCE_AS_LINKED
#include <QApplication>
#endif
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>

namespace {

// How many cards under `item` are shown with their image loaded.
int cardsShown(const QQuickItem* item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return 0;
    if (item->objectName() == QLatin1String("card") && item->width() > 0 && item->height() > 0)
        return item->property("imageReady").toBool() ? 1 : 0;
    int shown = 0;
    const auto children = item->childItems();
    for (const QQuickItem* child : children)
        shown += cardsShown(child);
    return shown;
}

constexpr const char* window = R"(
import QtQuick
import QtQuick.Templates as T

T.ApplicationWindow {
    id: window

    width: 820
    height: 576
    visible: true
    title: "Reference"
    font.family: "Inter"
    font.pointSize: 10
    color: "#f6f6f4"

    component Button: T.Button {
        id: button

        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 6
        leftPadding: 10
        rightPadding: 10
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.down ? "#0a58ca" : "#1c1c1e"
        }
        background: Rectangle {
            radius: 6
            color: button.hovered ? "#e5e5ea" : "transparent"
        }
    }

    header: T.ToolBar {
        implicitWidth: window.width
        implicitHeight: 48
        padding: 10
        background: Rectangle {
            color: "#ffffff"
        }
        contentItem: Row {
            spacing: 8

            T.TextField {
                id: search

                width: 320
                height: 30
                leftPadding: 10
                rightPadding: 10
                verticalAlignment: TextInput.AlignVCenter
                color: "#1c1c1e"
                background: Rectangle {
                    radius: 8
                    color: "#ffffff"
                    border.width: search.activeFocus ? 1.5 : 1
                    border.color: search.activeFocus ? "#0a84ff" : "#d1d1d6"
                }

                Text {
                    x: search.leftPadding
                    anchors.verticalCenter: parent.verticalCenter
                    visible: search.length === 0
                    text: "Search workspaces"
                    font: search.font
                    color: "#8e8e93"
                }
            }
            Button {
                text: "Save"
            }
            Button {
                text: "Import"
            }
            Button {
                text: "Settings"
            }
        }
    }

    GridView {
        anchors.fill: parent
        anchors.margins: 16
        cellWidth: 262
        cellHeight: 246
        model: 6
        delegate: Rectangle {
            id: card

            required property int index
            readonly property bool imageReady: picture.status === Image.Ready

            objectName: "card"
            width: 246
            height: 230
            radius: 12
            color: "#ffffff"
            border.width: 1
            border.color: "#e5e5ea"

            Image {
                id: picture

                x: 14
                y: 14
                width: 96
                height: 96
                sourceSize.width: 96
                sourceSize.height: 96
                source: "qrc:/reference/generic-app.svg"
            }
            Text {
                id: name

                x: 14
                y: 124
                width: card.width - 28
                text: "Workspace " + (card.index + 1)
                elide: Text.ElideRight
                font.family: window.font.family
                font.pointSize: 11
                font.weight: Font.DemiBold
                color: "#1c1c1e"
            }
            Text {
                id: summary

                x: 14
                y: name.y + name.height + 4
                width: name.width
                text: (card.index + 3) + " apps, " + (2 * card.index + 5) + " windows"
                elide: Text.ElideRight
                font.family: window.font.family
                font.pointSize: 9
                color: "#8e8e93"
            }
            Text {
                x: 14
                y: card.height - 14 - height
                text: "Saved yesterday"
                font.family: window.font.family
                font.pointSize: 9
                color: "#8e8e93"
            }
        }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
#ifdef KAVELO_REFERENCE_AS_LINKED
    QApplication application(argc, argv);
#else
    QGuiApplication application(argc, argv);
#endif
    QQmlApplicationEngine engine;
    measureStart(engine, [](QQuickWindow* shown) {
        // Looked at while the frame takes its state from the items (the main thread waits); the
        // moment is taken when that frame is out.
        static std::atomic<bool> cardsInFrame = false;
        static std::atomic<bool> cardsDone = false;
        QObject::connect(
            shown, &QQuickWindow::beforeSynchronizing, shown,
            [shown] {
                if (!cardsInFrame && cardsShown(shown->contentItem()) == 6)
                    cardsInFrame = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            shown, &QQuickWindow::frameSwapped, shown,
            [] {
                if (!cardsInFrame || cardsDone.exchange(true))
                    return;
                contentShown();
            },
            Qt::DirectConnection);
    });
    engine.loadData(window);
    return QGuiApplication::exec();
}
