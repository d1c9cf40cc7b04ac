#pragma once

#include <QChar>
#include <QString>

namespace kavelo::app {

// `text` as a view shows it: whole up to `longest` characters, a longer one cut there (never
// inside a character) and ended with "…". Only a damaged or hostile file gives texts that long;
// laying them out would hold the main thread for seconds.
inline QString cutForShowing(QString text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    qsizetype end = longest;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    text.truncate(end);
    text += QChar(0x2026);
    return text;
}

} // namespace kavelo::app
