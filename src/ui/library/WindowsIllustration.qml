import QtQuick

// The brand image, fitted into a square of `size` without distortion; decorative.
Image {
    id: root

    property real size: 112

    width: root.size
    height: root.size
    sourceSize.width: Math.ceil(root.size * 2)
    sourceSize.height: Math.ceil(root.size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    source: "image://brand/kavelo"
    Accessible.ignored: true
}
