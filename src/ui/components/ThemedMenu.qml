import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The interface's menu: a rounded raised plate in the theme's colours and font, kept inside its
// window (8 points from every edge; a menu taller than the window scrolls). Keyboard: Up and Down
// move, Return and Space choose, Escape closes. Items are `ThemedMenuItem`s and
// `ThemedMenuSeparator`s (or any item, for a custom row). When the menu closes, the keyboard focus
// goes back to the item that held it when the menu opened (the button that opened it, or the field
// the person was typing in), unless something the menu started took it meanwhile; a control that
// showed its focus ring when the menu opened (the person came by keyboard) shows it again.
T.Menu {
    id: control

    // The item that held the keyboard focus when the menu opened.
    property Item focusBefore: null
    // Whether that item showed its focus ring then.
    property bool ringBefore: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: 8
    padding: 5
    focus: true
    overlap: 1
    font: Theme.font(13, Font.Normal)

    delegate: ThemedMenuItem {}

    onAboutToShow: {
        const window = control.parent ? control.parent.Window.window : null;
        control.focusBefore = window ? window.activeFocusItem : null;
        const before = control.focusBefore as T.Control;
        control.ringBefore = before !== null && before.visualFocus;
    }
    onClosed: {
        const before = control.focusBefore;
        const ringed = control.ringBefore;
        control.focusBefore = null;
        control.ringBefore = false;
        const window = control.parent ? control.parent.Window.window : null;
        if (!window || !before || !before.visible || !before.enabled || before.Window.window !== window)
            return;
        // Only focus left with no place of its own (on the window's content or a scope around the
        // item) is given back; focus something else took stays there.
        const focused = window.activeFocusItem;
        let fellBack = focused === null;
        for (let item = before.parent; !fellBack && item; item = item.parent)
            fellBack = item === focused;
        if (fellBack)
            before.forceActiveFocus(ringed ? Qt.TabFocusReason : Qt.OtherFocusReason);
        else if (ringed && focused === before)
            (before as T.Control).focusReason = Qt.TabFocusReason;
    }

    contentItem: ListView {
        // As wide as the widest entry.
        implicitWidth: {
            let widest = 0;
            for (let i = 0; i < control.count; ++i) {
                const item = control.itemAt(i);
                if (item)
                    widest = Math.max(widest, item.implicitWidth);
            }
            return widest;
        }
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        // The menu moves the choice itself; the list only takes Up while nothing is chosen.
        keyNavigationEnabled: false
        focus: true

        // Opened with the mouse, nothing is chosen: Down chooses the first entry (the menu's own
        // keys do that) and Up the last one, which the menu's own keys would not.
        Keys.onUpPressed: event => {
            event.accepted = control.currentIndex < 0 && control.chooseLast();
        }
    }

    // Chooses the last entry that can be chosen; false when there is none.
    function chooseLast(): bool {
        for (let i = control.count - 1; i >= 0; --i) {
            const item = control.itemAt(i);
            if (item && item.enabled && item.visible && item.highlighted !== undefined) {
                control.currentIndex = i;
                return true;
            }
        }
        return false;
    }

    background: Rectangle {
        implicitWidth: 180
        implicitHeight: 20
        radius: Theme.controlRadius
        color: Theme.raised
        border.width: 1
        border.color: Theme.hairlineStrong

        // A soft shadow under the plate.
        Rectangle {
            z: -1
            x: 0
            y: 3
            width: parent.width
            height: parent.height
            radius: parent.radius
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.10)
        }
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.reduceMotion ? 0 : Motion.quick
        }
    }
}
