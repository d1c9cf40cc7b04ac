#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The rules for workspace names: how a typed or imported name is cleaned, and how names are kept
// distinct in the library.
namespace kavelo::app::WorkspaceNames {

inline constexpr std::string_view untitled = "Untitled";
// The longest name an import keeps, in characters (Unicode scalar values).
inline constexpr std::size_t importedNameLimit = 200;

// `name` without the Unicode space separators and tabs at either end (line breaks stay).
std::string trimmed(std::string_view name);

// A name as saved: trimmed; "Untitled" when nothing is left.
std::string saved(std::string_view name);

// A name read from an imported file: line breaks (line feed, carriage return, vertical tab, form
// feed, next line, line and paragraph separators) and tabs become spaces, every other control
// character (C0, DEL, C1) goes, then as saved() and cut at
// importedNameLimit characters (never inside a character), trimmed again. Invalid UTF-8 bytes
// become U+FFFD.
std::string imported(std::string_view name);

// The suffix of an exported workspace file.
inline constexpr std::string_view exportSuffix = ".kavelo.json";
// The longest file name the file system takes, in bytes.
inline constexpr std::size_t fileNameLimit = 255;

// The file name an export proposes for a workspace named `name`: one file name, never a path.
// Folder separators ("/", and "\\" for other systems) become "-", control characters and line
// breaks become spaces, spaces at either end go, and the rest is cut at a character boundary so
// that it fits fileNameLimit bytes with exportSuffix; a name left empty or of dots alone (which
// would name the folder or its parent) becomes "Untitled". Invalid UTF-8 bytes become U+FFFD. The
// workspace keeps its name.
std::string exportFileName(std::string_view name);

// Whether two names are the same without regard to letter case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// `base` when no name of `taken` equals it without regard to case; otherwise `base`, a space and
// the first number from 2 that makes it free ("Work 2", "Work 3", ...).
std::string uniqueName(std::string_view base, const std::vector<std::string>& taken);
// The same, with `taken(candidate)` saying whether a name is taken (CaselessName compares one
// candidate with many names quickly).
std::string uniqueNameWhere(std::string_view base, const std::function<bool(std::string_view)>& taken);

// A name compared with many without regard to case, as sameIgnoringCase compares: two names of
// plain ASCII are compared letter by letter, with nothing copied; any other as sameIgnoringCase.
class CaselessName {
public:
    explicit CaselessName(std::string_view name);
    bool sameAs(std::string_view other) const;

private:
    std::string_view m_name;
    bool m_ascii;
};

} // namespace kavelo::app::WorkspaceNames
