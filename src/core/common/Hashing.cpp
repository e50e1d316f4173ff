/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, from memory or from a file read in
 * chunks, and separately a 64-bit FNV-1a hash. A digest takes a fresh context from newContext,
 * feeds it bytes and ends in finish, which returns hex text; the fingerprint functions put a
 * prefix before that text. OpenSSL failures and file errors leave as exceptions with different
 * codes, so a partial digest is not returned.
 */
#include "core/common/Hashing.h"

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "core/common/Error.h"
#include "core/common/detail/FileDescriptor.h"

namespace orvane::Hashing {
namespace {

constexpr const char* errorDomain = "OrvaneDesk.Hashing";
constexpr int unreadableFileCode = 1;
constexpr int digestFailedCode = 2;
constexpr std::string_view fingerprintPrefix = "sha256:";

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Two digits per byte, high half first: 0x3A becomes "3a".
std::string hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

[[noreturn]] void throwDigestFailure()
{
    throw Error(errorDomain, digestFailedCode, "The SHA-256 checksum could not be computed.");
}

[[noreturn]] void throwUnreadable(const std::filesystem::path& path, int error)
{
    throw Error(errorDomain, unreadableFileCode,
                "The file \"" + path.string() + "\" could not be read for its checksum (" +
                    std::generic_category().message(error) + ").");
}

DigestContext newContext()
{
    // The unique_ptr frees the context on every way out, including a throw after a failed
    // initialisation.
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throwDigestFailure();
    }
    return context;
}

std::string finish(EVP_MD_CTX* context)
{
    // The array has room for the largest digest OpenSSL makes; length says how much was filled, 32
    // bytes for SHA-256, hence 64 characters of text.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
        throwDigestFailure();
    }
    return hex(digest.data(), length);
}

} // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    const DigestContext context = newContext();
    if (EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
        throwDigestFailure();
    }
    return finish(context.get());
}

std::string sha256Hex(std::string_view bytes)
{
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string sha256HexOfFile(const std::filesystem::path& path)
{
    const common::detail::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwUnreadable(path, errno);
    }
    const DigestContext context = newContext();
    std::array<unsigned char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            // A signal may interrupt the read before any byte arrives, so the same read is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            throwUnreadable(path, errno);
        }
        // Zero means end of file. A short read does not, so the loop goes on and hashes just the
        // count bytes that arrived.
        if (count == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1) {
            throwDigestFailure();
        }
    }
    return finish(context.get());
}

std::string documentFingerprint(std::string_view serialisedDocumentBytes)
{
    return std::string(fingerprintPrefix) + sha256Hex(serialisedDocumentBytes);
}

std::string fileFingerprint(std::string_view fileBytes)
{
    return std::string(fingerprintPrefix) + sha256Hex(fileBytes);
}

std::string fileFingerprintOfFile(const std::filesystem::path& path)
{
    return std::string(fingerprintPrefix) + sha256HexOfFile(path);
}

std::uint64_t fnv1a64(std::string_view bytes)
{
    // The FNV-1a offset basis, which is also the result for empty input.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        // The unsigned product wraps modulo 2^64, as the algorithm expects.
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace orvane::Hashing
