import QtQuick

// One row of a settings card that is not a SettingRow: its content inset 14 points on both
// sides, at least 38 points tall, centred vertically.
Item {
    id: row

    default property alias content: holder.data
    property real verticalPadding: 0

    width: parent ? parent.width : implicitWidth
    implicitWidth: holder.childrenRect.width + 28
    implicitHeight: Math.max(38, holder.childrenRect.height + 2 * row.verticalPadding)

    Item {
        id: holder

        x: 14
        width: row.width - 28
        height: childrenRect.height
        anchors.verticalCenter: parent.verticalCenter
    }
}
