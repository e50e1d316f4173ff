#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::Hashing {

// Lower-case hexadecimal SHA-256.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);
// Throws orvane::Error (domain "OrvaneDesk.Hashing") when the file cannot be read.
std::string sha256HexOfFile(const std::filesystem::path& path);

// "sha256:" + hex of a re-serialised document's bytes. Kept apart from the file fingerprint: the
// same PDF saved twice may differ as a file and still be the same document.
std::string documentFingerprint(std::string_view serialisedDocumentBytes);
// "sha256:" + hex of a file's bytes as they are on disk.
std::string fileFingerprint(std::string_view fileBytes);
std::string fileFingerprintOfFile(const std::filesystem::path& path);

std::uint64_t fnv1a64(std::string_view bytes);

// Folds the std::hash of one value into a seed (the golden-ratio mix), for the std::hash of
// records. Such hashes live in memory only and are never stored.
template <typename T> void mix(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace orvane::Hashing
