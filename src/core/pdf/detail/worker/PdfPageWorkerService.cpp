/*
 * Answers page requests in the worker process, one after another: each message's kind and time are
 * read first, then the rest goes to drawing or text reading, and one reply goes back before the
 * next message is taken. The fields must be taken in the exact order the program puts them.
 * Drawing keeps its last document between requests, so further pages of it come without its bytes,
 * while text reading keeps nothing. Errors thrown by the PDF code become failure replies, so the
 * worker stays in use after them.
 */
#include "core/pdf/detail/worker/PdfPageWorkerService.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/poppler/PdfPoppler.h"
#include "core/pdf/detail/poppler/PdfPopplerDrawing.h"
#include "core/pdf/detail/poppler/PdfPopplerText.h"
#include "core/pdf/detail/worker/PdfPageWork.h"
#include "core/pdf/detail/worker/PdfWorkerChannel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace orvane::pdf::detail {
namespace {

// The document drawn last, kept for the next page of it.
struct KeptDocument {
    // Keys the program hands out start at 1, so 0 matches no document before the first one
    // arrives.
    std::uint64_t key = 0;
    // The drawer is built from this string, which stays unchanged until the drawer is reset.
    std::string bytes;
    // Empty when poppler could not read the bytes.
    std::optional<PopplerDrawer> drawer;
};

std::string failure(PdfDocumentError error)
{
    MessageWriter reply;
    reply.put(PageWorkStatus::failed);
    reply.put<std::int32_t>(static_cast<std::int32_t>(error));
    return std::move(reply.body());
}

// Keeps an error's code only when it comes from the PDF domain and lies in the range the program
// accepts; anything else becomes cannotRender.
PdfDocumentError errorOf(const Error& error)
{
    const int code = error.code();
    if (error.domain() == PdfDocument::errorDomain &&
        code >= static_cast<int>(PdfDocumentError::notPdf) &&
        code <= static_cast<int>(PdfDocumentError::cannotRender)) {
        return static_cast<PdfDocumentError>(code);
    }
    return PdfDocumentError::cannotRender;
}

// A memory file sized and mapped for a page's pixels; unmapped when done.
class MappedPixels {
  public:
    MappedPixels() = default;
    MappedPixels(const MappedPixels&) = delete;
    MappedPixels& operator=(const MappedPixels&) = delete;
    ~MappedPixels()
    {
        if (m_data) {
            munmap(m_data, m_size);
        }
    }

    // Null when the file cannot be sized or mapped.
    std::uint8_t* map(int file, std::size_t size)
    {
        // A new memory file holds zero bytes, and touching mapped pages past a file's end raises
        // SIGBUS, so it is sized before mapping.
        if (file < 0 || size == 0 || ftruncate(file, static_cast<off_t>(size)) != 0) {
            return nullptr;
        }
        // Shared, so that the pixels land in the file the program receives; a private mapping
        // would keep them in this process.
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (data == MAP_FAILED) {
            return nullptr;
        }
        m_data = data;
        m_size = size;
        return static_cast<std::uint8_t*>(data);
    }
    bool isMapped() const { return m_data != nullptr; }

  private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

// Answers one drawing; the reply, and the memory file it passes.
std::pair<std::string, OwnedFd> draw(MessageReader& request, const OwnedFd& bytesFile,
                                     std::chrono::nanoseconds work, KeptDocument& kept)
{
    const auto key = request.take<std::uint64_t>();
    const bool hasBytes = request.take<std::uint8_t>() != 0;
    if (hasBytes) {
        kept.drawer.reset();
        // Set before the bytes are read, as the program notes the key once it sends them. If
        // reading then fails, a later request for this key without bytes finds no drawer and is
        // answered as damaged.
        kept.key = key;
        kept.bytes.clear();
        auto bytes = readMemoryFile(bytesFile.get(), request.take<std::uint64_t>());
        if (!bytes) {
            return {failure(PdfDocumentError::damaged), OwnedFd()};
        }
        kept.bytes = std::move(*bytes);
    }
    const auto pageIndex = request.take<std::int32_t>();
    const auto dpi = request.take<double>();
    const bool gray = request.take<std::uint8_t>() != 0;
    if (!request.isOk() || kept.key != key) {
        return {failure(PdfDocumentError::cannotRender), OwnedFd()};
    }
    try {
        if (hasBytes) {
            // If this throws, the drawer stays empty while the key remains, so later pages of the
            // document fail without loading it again.
            kept.drawer.emplace(kept.bytes);
        }
        if (!kept.drawer) {
            return {failure(PdfDocumentError::damaged), OwnedFd()};
        }
        // Started after loading, which the program's margin allows for: 2 s of work gives a wait
        // of 2.5 s, before stretching.
        WorkDeadline deadline(work);
        // The pixels go straight into a memory file of their own, which the program maps.
        OwnedFd file(memfd_create("orvane-page", MFD_CLOEXEC));
        // Unmapped on return; the pixels stay in the file, which the descriptor keeps alive.
        MappedPixels mapped;
        const auto pixels =
            kept.drawer->drawInto(pageIndex, dpi, gray, deadline,
                                  [&](std::size_t size) { return mapped.map(file.get(), size); });
        if (!mapped.isMapped()) {
            return {failure(PdfDocumentError::cannotRender), OwnedFd()};
        }
        MessageWriter reply;
        reply.put(PageWorkStatus::done);
        reply.put<std::int32_t>(pixels.width);
        reply.put<std::int32_t>(pixels.height);
        // The program refuses a row length other than width times 1 for gray or 4 for colour: 800
        // pixels take 800 or 3200 bytes.
        reply.put<std::int32_t>(pixels.bytesPerRow);
        reply.put<std::uint8_t>(pixels.isWhole ? 1 : 0);
        return {std::move(reply.body()), std::move(file)};
    } catch (const Error& error) {
        return {failure(errorOf(error)), OwnedFd()};
    }
}

// Leaves the kept document alone, so the program's note of which one this worker holds stays
// right.
std::string readText(MessageReader& request, const OwnedFd& bytesFile,
                     std::chrono::nanoseconds work)
{
    const auto size = request.take<std::uint64_t>();
    const auto bytes = readMemoryFile(bytesFile.get(), size);
    if (!request.isOk() || !bytes) {
        return failure(PdfDocumentError::damaged);
    }
    try {
        WorkDeadline deadline(work);
        const auto text = readPopplerPageText(*bytes, deadline);
        MessageWriter reply;
        reply.put(PageWorkStatus::done);
        reply.put<std::uint8_t>(text.isWhole ? 1 : 0);
        reply.putText(text.text);
        // Goes ahead of the words so that the program can refuse a count too large for a reply, at
        // 41 bytes or more a word.
        reply.put<std::uint64_t>(text.words.size());
        for (const auto& word : text.words) {
            reply.putText(word.text);
            reply.put<double>(word.x);
            reply.put<double>(word.y);
            reply.put<double>(word.width);
            reply.put<double>(word.height);
            reply.put<std::uint8_t>(word.hasSpaceAfter ? 1 : 0);
        }
        return std::move(reply.body());
    } catch (const Error& error) {
        return failure(errorOf(error));
    }
}

} // namespace

int servePageWork(int socket)
{
    setUpPoppler();
    KeptDocument kept;
    for (;;) {
        auto message = receiveMessage(socket, maxPageWorkRequestBytes, std::nullopt);
        if (!message) {
            return 0;
        }
        MessageReader request(message->body);
        const auto kind = request.take<PageWorkKind>();
        const std::chrono::nanoseconds work{request.take<std::int64_t>()};
        std::string reply;
        OwnedFd passed;
        if (kind == PageWorkKind::draw) {
            std::tie(reply, passed) = draw(request, message->passed, work, kept);
        } else if (kind == PageWorkKind::readText) {
            reply = readText(request, message->passed, work);
        } else {
            reply = failure(PdfDocumentError::cannotRender);
        }
        if (!sendMessage(socket, reply, passed.get(), std::nullopt)) {
            return 0;
        }
    }
}

} // namespace orvane::pdf::detail
