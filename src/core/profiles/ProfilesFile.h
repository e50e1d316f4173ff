#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/profiles/FormProfile.h"

// The profiles file: one JSON array of every profile in store order and nothing else, keys
// sorted, pretty-printed. Only the profile store reads and writes it.
namespace orvane::ProfilesFile {

constexpr std::string_view fileName = "profiles.json";
// Hundreds of profiles take a few megabytes; anything far larger is not ours and is not read.
constexpr std::size_t maximumBytes = 32 * 1024 * 1024;

std::string encode(std::span<const FormProfile> profiles);

// The whole file or nothing: throws orvane::Error (decoding or JSON domain) with a sentence when
// the text is not a JSON array of profiles, is larger than maximumBytes, or lists one profile id
// twice (two profiles would share their keyring items and one delete would remove both).
std::vector<FormProfile> decode(std::string_view bytes);

} // namespace orvane::ProfilesFile
