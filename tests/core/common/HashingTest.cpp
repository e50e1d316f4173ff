/*
 * Checks SHA-256 and FNV-1a hashes against known values, and that strings, byte vectors and files
 * with equal content hash alike. Fingerprints are the same hex digest behind a sha256: prefix.
 * Files that cannot be read must raise an Error whose sentence holds the path.
 */
#include "core/common/Hashing.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

TEST(Hashing, Sha256MatchesKnownDigests)
{
    struct Case {
        std::string input;
        const char* hex;
    };
    // The third input has 56 bytes, which leaves no room for SHA-256's length field in the first
    // 64-byte block, so padding spills into a second. The last has a NUL and a high byte, hence
    // its explicit length.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string("\0\xFF", 2),
         "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Hashing::sha256Hex(c.input), c.hex);
        const std::vector<std::uint8_t> bytes(c.input.begin(), c.input.end());
        EXPECT_EQ(Hashing::sha256Hex(bytes), c.hex);
    }
}

TEST(Hashing, FingerprintsAreNamedAndPrefixed)
{
    const std::string abc =
        "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(Hashing::documentFingerprint("abc"), abc);
    EXPECT_EQ(Hashing::fileFingerprint("abc"), abc);

    test::TempDir folder;
    const auto file = folder.write("f.bin", "abc");
    EXPECT_EQ(Hashing::fileFingerprintOfFile(file), abc);
    // Seven characters, the length of sha256:, are cut off to leave the bare digest.
    EXPECT_EQ(Hashing::sha256HexOfFile(file), abc.substr(7));

    // A file larger than the read buffer.
    const std::string large(200'000, 'x');
    EXPECT_EQ(Hashing::sha256HexOfFile(folder.write("large.bin", large)),
              Hashing::sha256Hex(large));
}

TEST(Hashing, UnreadableFileNamesTheFile)
{
    test::TempDir folder;
    // A folder exists, so a mere check for existence would not catch the second path.
    for (const auto& path : {folder / "missing.pdf", folder.path()}) {
        SCOPED_TRACE(path.string());
        try {
            Hashing::sha256HexOfFile(path);
            ADD_FAILURE() << "hashed";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.Hashing");
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
    }
}

TEST(Hashing, Fnv1a64MatchesReferenceValues)
{
    struct Case {
        const char* input;
        std::uint64_t hash;
    };
    // Empty input runs no rounds and so returns the hash's starting value.
    const Case cases[] = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Hashing::fnv1a64(c.input), c.hash);
    }
}

} // namespace
} // namespace orvane
