import QtQuick

// The model's toast in a sheet, standing above the sheet's footer: a failure caused in the sheet
// (a save, a rename, an export) is seen while the sheet covers the main window's own toast. Its
// parent is the sheet.
ToastView {
    // The height of the footer it stands above.
    property real footerHeight

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: footerHeight
    maximumWidth: parent.width - 32
}
