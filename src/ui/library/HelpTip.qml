import QtQuick
import Kavelo.Components

// The help text of a control, shown after a moment while the pointer rests on it (`shown`).
ThemedToolTip {}
