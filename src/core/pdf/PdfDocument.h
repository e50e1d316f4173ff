#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Error;

namespace pdf::detail {
struct PdfDocumentAccess;
}

// Failures of the PDF layer. Domain "OrvaneDesk.PDF".
enum class PdfDocumentError {
    notPdf = 1,
    cannotRead = 2,
    damaged = 3,
    locked = 4,
    cannotSerialize = 5,
    pageOutOfRange = 6,
    imageTooLarge = 7,
    cannotRender = 8,
    // Its pages hold more objects than a copy into a new document may take.
    tooLargeToCopy = 9,
};

std::string sentence(PdfDocumentError error);
// Whether the error is this PDF layer's error of that case.
bool isPdfError(const Error& error, PdfDocumentError which);

// An open PDF document that owns its bytes. Not safe to share between threads: use copy() to hand
// a document to another thread (the copy is parsed again and shares nothing with this one).
//
// A document protected by a user password opens as locked: it reports isEncrypted(), isLocked()
// and no pages until unlock() succeeds. A document with only an owner password opens unlocked and
// reports its permissions.
class PdfDocument {
  public:
    static constexpr std::string_view errorDomain = "OrvaneDesk.PDF";

    // Throws Error: cannotRead when the file cannot be read, otherwise as fromBytes.
    static PdfDocument open(const std::filesystem::path& path);
    // Throws Error: notPdf when "%PDF-" is not within the first 1,024 bytes, damaged when the
    // structure cannot be read even with repair.
    static PdfDocument fromBytes(std::string bytes,
                                 std::optional<std::filesystem::path> sourcePath = std::nullopt);
    // As above, reading from bytes that the caller and other documents may share; they must not
    // change while any of them is open. A null pointer counts as no PDF.
    static PdfDocument fromBytes(std::shared_ptr<const std::string> bytes,
                                 std::optional<std::filesystem::path> sourcePath = std::nullopt);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // An independent document in the same state (locked or unlocked, with its edits), for use on
    // another thread. Call it on the thread that owns this document.
    PdfDocument copy() const;
    // What copy() gives now, made only when the returned function is called, on any thread and
    // whatever becomes of this document meanwhile: an unchanged document is parsed again from the
    // bytes it shares, a changed one is written at once. Throws Error locked while locked; the
    // function throws Error damaged when the bytes no longer parse.
    std::function<PdfDocument()> copyLater() const;

    bool isEncrypted() const;
    bool isLocked() const;
    // False while locked; true for documents without encryption.
    bool allowsFormFilling() const;
    // Returns true when the document is (now) unlocked, false for a wrong password. Throws Error
    // damaged when the password is right but the document cannot be read.
    bool unlock(std::string_view password);

    // 0 while locked.
    int pageCount() const;

    // The file the document was opened from, when it was opened from a file.
    const std::optional<std::filesystem::path>& sourcePath() const;
    // The exact bytes the document was opened from.
    const std::string& bytes() const;
    // True once the document was changed in memory: bytes() then no longer reproduce it.
    bool isModified() const;

    // The document as the PDF library writes it. Encryption is kept: an encrypted document is
    // written with fresh AES initialisation vectors and a new second /ID, so no two saves repeat
    // its bytes, and is read back and compared before it is returned; an unencrypted one always
    // gives the same bytes. The bytes are kept until the document changes, so asking again is
    // cheap. Throws Error locked while locked, cannotSerialize when writing or that comparison
    // fails.
    std::string serialize() const;
    // What serialize() gives now, made only when the returned function is called, on any thread
    // and whatever becomes of this document meanwhile: an unchanged document is parsed again from
    // its bytes then, a changed one is written at once. Throws Error locked while locked; the
    // function throws as serialize() does.
    std::function<std::string()> serializeLater() const;

  private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;

    friend struct pdf::detail::PdfDocumentAccess;
};

} // namespace orvane
