import QtQuick

// A full-width row button that lights up while the pointer is over it. Its content is its
// `contentItem`, stretched to the row's width (place it at the leading edge); a click anywhere
// on the row emits `clicked`.
RowButton {
    id: control

    hoverEnabled: true
    selected: control.hovered
}
