#pragma once

#include "base/Url.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Turns captured or stored browser tab texts into the addresses a browser restore can reopen:
// only web addresses (scheme exactly "http" or "https", case-sensitive) survive, the new-tab page
// never does, and addresses run together around "chrome://newtab/" are separated. No output
// address contains the separator, so decoding the texts of an output again gives the same list.
namespace kavelo::ChromiumURLCodec {

inline constexpr std::string_view newTabPage = "chrome://newtab/";

// Whether a scheme, as written, is one a browser restore reopens ("http" or "https").
bool isRestorableScheme(std::string_view scheme);

// One text: cut at every occurrence of the new-tab page (pieces may be empty), parse each piece
// as it stands (no trimming), keep the pieces that parse with a restorable scheme, in order.
std::vector<Url> decodeField(std::string_view text);
// decodeField(text).size(), without making the addresses.
std::size_t countField(std::string_view text);

// decodeField of each text, in order, concatenated. Never fails.
std::vector<Url> decode(const std::vector<std::string>& texts);
std::vector<Url> decode(const std::vector<Url>& urls); // of their texts
// The same, keeping the list itself when nothing in it is split or dropped (most lists).
std::vector<Url> decode(std::vector<Url>&& urls);

} // namespace kavelo::ChromiumURLCodec
