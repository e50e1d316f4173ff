#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvane::VerifiedFileWriter {

// Receives the bytes about to be written; returns to accept them and throws to reject them. Its
// answer must depend on the bytes alone.
using Validation = std::function<void(std::string_view bytes)>;

// Puts the bytes at the target only after they pass the validation in memory and are read back
// from a temporary file beside the target: bytes that read back equal stand as judged, others
// must pass the validation as read. Missing folders are made. An existing target keeps
// its permission bits; a new one gets 0666 less the umask (FileIO::writeOutput).
//
// Throws what the failing step threw, unchanged: the validation's own exception, or orvane::Error
// (domain "OrvaneDesk.FileIO"). After any failure the target is
// as it was and no temporary file remains.
void writeAtomically(std::string_view bytes, const std::filesystem::path& target,
                     const Validation& validate);

} // namespace orvane::VerifiedFileWriter
