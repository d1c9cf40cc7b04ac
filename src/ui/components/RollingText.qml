pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme

// A line of text whose digits roll when a count in it changes: a changed digit slides up out of
// its place while the new one slides up into it (counting up). The text is cut into runs of
// digits and runs of other characters; while the runs keep their kinds and order, each run of
// digits is matched from its last digit (units to units; a new leading digit appears, a dropped
// one goes) and other runs change at once; otherwise the new text simply replaces the old one.
// With reduce motion the digits change at once. A text wider than the item is shown wrapped (up
// to `maximumLineCount` lines, between its " · " parts) and elided, without rolling.
Item {
    id: root

    property string text
    property font font: Theme.meta
    property color color: Theme.fg
    property int maximumLineCount: 1
    // Whether some digit is rolling now.
    readonly property bool rolling: root.activeRolls > 0
    property int activeRolls: 0
    // The width the text takes with every digit as wide as the widest (Inter's digits are
    // proportional): the item keeps it as its counts change, while the digits are drawn at their own
    // widths ("11" without a gap).
    readonly property real countBox: Theme.countWidth(root.font, root.text)
    // The text as the pieces show it (for checks).
    readonly property string shownText: root.joined

    property string joined
    property var runs: []

    implicitWidth: Math.max(pieces.implicitWidth, root.countBox)
    implicitHeight: root.fits ? metrics.height : wrapped.implicitHeight
    readonly property bool fits: root.width <= 0 || pieces.implicitWidth <= root.width + 0.5

    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    // Cuts `text` into runs: [{ digits: bool, text: string }].
    function cut(text) {
        const out = [];
        for (const ch of text) {
            const digit = ch >= "0" && ch <= "9";
            if (out.length > 0 && out[out.length - 1].digits === digit && !digit)
                out[out.length - 1].text += ch;
            else if (out.length > 0 && out[out.length - 1].digits && digit)
                out[out.length - 1].text += ch;
            else
                out.push({ digits: digit, text: ch });
        }
        return out;
    }

    function sync() {
        const next = root.cut(root.text);
        const previous = root.runs;
        let same = next.length === previous.length && glyphs.count > 0;
        for (let i = 0; same && i < next.length; ++i)
            same = next[i].digits === previous[i].digits;
        root.runs = next;
        root.joined = root.text;
        if (!same) {
            glyphs.clear();
            for (const run of next) {
                if (run.digits) {
                    for (const digit of run.text)
                        glyphs.append({ glyph: digit, digit: true });
                } else {
                    glyphs.append({ glyph: run.text, digit: false });
                }
            }
            return;
        }
        // The same runs: each run of other characters takes its new text at once ("app" to
        // "apps"), each run of digits is matched from its end.
        let at = 0;
        for (let i = 0; i < next.length; ++i) {
            if (!next[i].digits) {
                if (next[i].text !== previous[i].text)
                    glyphs.setProperty(at, "glyph", next[i].text);
                at += 1;
                continue;
            }
            const was = previous[i].text;
            const now = next[i].text;
            if (now.length > was.length) {
                for (let k = 0; k < now.length - was.length; ++k)
                    glyphs.insert(at + k, { glyph: now[k], digit: true });
            } else if (now.length < was.length) {
                glyphs.remove(at, was.length - now.length);
            }
            const kept = Math.min(now.length, was.length);
            for (let k = 0; k < kept; ++k)
                glyphs.setProperty(at + now.length - kept + k, "glyph", now[now.length - kept + k]);
            at += now.length;
        }
    }

    onTextChanged: root.sync()
    Component.onCompleted: root.sync()

    FontMetrics {
        id: metrics

        font: root.font
    }

    ListModel {
        id: glyphs
    }

    Row {
        id: pieces

        visible: root.fits

        Repeater {
            model: glyphs

            Item {
                id: piece

                required property string glyph
                required property bool digit
                // The glyph shown before the last change, while it rolls away.
                property string before
                readonly property bool rolling: roll.running

                objectName: "rollingGlyph"
                width: current.implicitWidth
                height: metrics.height
                clip: piece.digit

                onGlyphChanged: {
                    if (!piece.digit || Motion.reduceMotion || piece.before === piece.glyph || piece.before.length === 0) {
                        piece.before = piece.glyph;
                        return;
                    }
                    outgoing.text = piece.before;
                    piece.before = piece.glyph;
                    roll.restart();
                }
                Component.onCompleted: piece.before = piece.glyph

                Text {
                    id: current

                    text: piece.glyph
                    textFormat: Text.PlainText
                    font: root.font
                    color: root.color
                }
                Text {
                    id: outgoing

                    visible: roll.running
                    textFormat: Text.PlainText
                    font: root.font
                    color: root.color
                }

                ParallelAnimation {
                    id: roll

                    onStarted: root.activeRolls += 1
                    onStopped: root.activeRolls -= 1

                    NumberAnimation {
                        target: current
                        property: "y"
                        from: metrics.height
                        to: 0
                        duration: Motion.quick
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: outgoing
                        property: "y"
                        from: 0
                        to: -metrics.height
                        duration: Motion.quick
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }

    // The whole text, when it does not fit on one line. A text of parts joined with " · " breaks
    // only between its parts, never inside one ("2 launched" stays whole).
    Text {
        id: wrapped

        objectName: "rollingTextWrapped"
        width: root.width
        visible: !root.fits
        text: root.text.split(" · ").map(part => part.replace(/ /g, "\u00a0")).join(" · ")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: root.maximumLineCount
        elide: Text.ElideRight
        font: root.font
        color: root.color
    }
}
