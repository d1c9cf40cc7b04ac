/*
 * Arrow-key and Return arithmetic on the cursor index, kept within the current result count.
 */
#include "ui/library/logic/LibraryCursor.h"

#include <algorithm>

namespace kavelo::ui::LibraryCursor {

int down(int cursor, int count)
{
    return std::min(cursor + 1, std::max(count - 1, 0));
}

int up(int cursor, int count)
{
    // Example: cursor 7 with 3 results goes to 2.
    if (cursor >= count)
        return std::max(count - 1, 0);
    return std::max(cursor - 1, 0);
}

bool onResult(int cursor, int count)
{
    return cursor >= 0 && cursor < count;
}

} // namespace kavelo::ui::LibraryCursor
