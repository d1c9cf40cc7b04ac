import QtQuick

// The help text of a control, shown after a moment while the pointer rests on it (`shown`), and
// not again after a press (`dismissed`, set by the control) until the pointer has left it: the
// menu or sheet the press opened is never covered by the tip. The tooltip itself is made the first
// time it is wanted, not with the control: a window opens with many controls and never with a tip.
// It is named by its file, so that its type is not read for the window's first frame either.
Loader {
    id: help

    property string text
    property bool shown: false
    property bool dismissed: false

    anchors.fill: parent
    onShownChanged: {
        if (!help.shown)
            help.dismissed = false;
        else if (help.status === Loader.Null)
            help.setSource("../Components/ThemedToolTip.qml", {
                text: help.text
            });
    }
    onLoaded: {
        const tip = help.item;
        tip["text"] = Qt.binding(() => help.text);
        tip["shown"] = Qt.binding(() => help.shown && !help.dismissed);
    }
}
