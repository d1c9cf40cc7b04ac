import QtQuick
import Kavelo.Theme
import Kavelo.Components

// The picture of a snapshot: a contact sheet of its desktops when it records two or more, else
// one miniature of all its displays and windows. Fills the space it is given. One painted item
// (`SnapshotThumbnail`), which can also draw the backdrop and the baseline of the area it sits in.
SnapshotThumbnail {
    tint: Theme.accent
    canvasColor: Theme.canvas
    surfaceColor: Theme.surface
    hairlineColor: Theme.hairline
    labelColor: Theme.fgMuted
    Accessible.ignored: true
}
