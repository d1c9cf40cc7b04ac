pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Components
import Kavelo.Library

// The library's sort menu: the orders of `results`, the one in force checked.
ThemedMenu {
    id: menu

    required property LibraryResultsModel results

    objectName: "sortMenu"
    title: qsTr("Sort")

    Repeater {
        model: menu.results.orderLabels

        ThemedMenuItem {
            required property int index
            required property string modelData

            objectName: "sortOrder" + index
            text: modelData
            checkable: true
            checked: menu.results.order === index
            onTriggered: menu.results.order = index
        }
    }
}
