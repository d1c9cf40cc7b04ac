/*
 * Builds a workspace straight from a file's bytes. readWorkspace reads the parsed document's
 * fields and hands the snapshot to readSnapshot. A NotExact thrown anywhere gives none, so the
 * exact path reads the file.
 */
#include "engine/store/WorkspaceFastDecoder.h"

#include "engine/store/WorkspaceFastReader.h"

namespace kavelo::WorkspaceFastDecoder {

namespace {

using namespace WorkspaceFastReader;

WorkspaceSnapshot readSnapshot(Element value)
{
    // Indices into snapshotKeys: 0 applications, 1 capturedAt, 2 desktops, 3 displays, 4 notes.
    const Members m(value, snapshotKeys);
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = readTimestamp(m.required(1));
    snapshot.displays = readArray(m.required(3), readDisplay);
    snapshot.desktops
        = optionalOf<std::vector<DesktopSnapshot>>(m.optional(2), [](Element v) { return readArray(v, readDesktop); });
    snapshot.notes = optionalOf<std::vector<std::string>>(m.optional(4), readNotes);
    snapshot.applications = readArray(m.required(0), readApplication);
    return snapshot;
}

} // namespace

std::optional<Workspace> decode(std::string_view bytes)
{
    const std::optional<Element> document = parse(bytes);
    if (!document)
        return std::nullopt;
    // Only NotExact becomes none; any other exception reaches the caller.
    try {
        return readWorkspace(*document, readSnapshot);
    } catch (const NotExact&) {
        return std::nullopt;
    }
}

} // namespace kavelo::WorkspaceFastDecoder
