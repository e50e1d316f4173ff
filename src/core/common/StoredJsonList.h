#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Error.h"
#include "core/common/Json.h"

// A stored list of records in one JSON file (folder 0700, file 0600), read afresh for every
// change: the layout templates, the mapping templates and the job history.
namespace orvane::StoredJsonList {

enum class State { missing, decoded, unreadable };

template <typename Record> struct Contents {
    State state = State::missing;
    // Empty unless decoded.
    std::vector<Record> records;
};

namespace detail {
// The file's JSON array; none with the state for a missing file or one that is larger than
// maxBytes, cannot be read or is not a JSON array.
std::pair<State, Json> readArray(const std::filesystem::path& path, std::size_t maxBytes);
std::optional<std::filesystem::path> writeBytes(const std::filesystem::path& path,
                                                const std::string& bytes, State previous,
                                                std::chrono::system_clock::time_point now);
} // namespace detail

// Never throws: one element that does not decode makes the whole file unreadable.
template <typename Record>
Contents<Record> read(const std::filesystem::path& path, std::size_t maxBytes)
{
    auto [state, json] = detail::readArray(path, maxBytes);
    if (state != State::decoded) {
        return {state, {}};
    }
    Contents<Record> contents{State::decoded, {}};
    contents.records.reserve(json.size());
    try {
        for (const Json& element : json) {
            contents.records.push_back(element.get<Record>());
        }
    } catch (const Error&) {
        return {State::unreadable, {}};
    } catch (const Json::exception&) {
        return {State::unreadable, {}};
    }
    return contents;
}

// Encodes the records, then moves a file that was read as unreadable aside (never overwriting
// it) and writes the new one atomically; returns where the unreadable file went. Throws
// orvane::Error when encoding, the folder, the move or the write fails; the file is then as it
// was.
template <typename Record>
std::optional<std::filesystem::path> write(const std::filesystem::path& path,
                                           const std::vector<Record>& records, State previous,
                                           std::chrono::system_clock::time_point now)
{
    return detail::writeBytes(path, JsonText::write(Json(records)), previous, now);
}

} // namespace orvane::StoredJsonList
