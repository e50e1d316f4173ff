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

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace orvane::pdf::detail {
namespace {

// The document drawn last, kept for the next page of it.
struct KeptDocument {
    std::uint64_t key = 0;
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

// The pixels in a memory file of their own, which the program maps.
OwnedFd pixelFile(const PopplerPixels& pixels)
{
    OwnedFd file(memfd_create("orvane-page", MFD_CLOEXEC));
    if (!file.isOpen()) {
        return file;
    }
    const auto* data = reinterpret_cast<const char*>(pixels.pixels.data());
    std::size_t left = pixels.pixels.size();
    while (left > 0) {
        const ssize_t written = write(file.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return OwnedFd();
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return file;
}

// Answers one drawing; the reply, and the memory file it passes.
std::pair<std::string, OwnedFd> draw(MessageReader& request, std::chrono::nanoseconds work,
                                     KeptDocument& kept)
{
    const auto key = request.take<std::uint64_t>();
    const bool hasBytes = request.take<std::uint8_t>() != 0;
    if (hasBytes) {
        kept.drawer.reset();
        kept.key = key;
        kept.bytes = request.takeText();
    }
    const auto pageIndex = request.take<std::int32_t>();
    const auto dpi = request.take<double>();
    const bool gray = request.take<std::uint8_t>() != 0;
    if (!request.isOk() || kept.key != key) {
        return {failure(PdfDocumentError::cannotRender), OwnedFd()};
    }
    try {
        if (hasBytes) {
            kept.drawer.emplace(kept.bytes);
        }
        if (!kept.drawer) {
            return {failure(PdfDocumentError::damaged), OwnedFd()};
        }
        WorkDeadline deadline(work);
        const auto pixels = kept.drawer->draw(pageIndex, dpi, gray, deadline);
        auto file = pixelFile(pixels);
        if (!file.isOpen()) {
            return {failure(PdfDocumentError::cannotRender), OwnedFd()};
        }
        MessageWriter reply;
        reply.put(PageWorkStatus::done);
        reply.put<std::int32_t>(pixels.width);
        reply.put<std::int32_t>(pixels.height);
        reply.put<std::int32_t>(pixels.bytesPerRow);
        reply.put<std::uint8_t>(pixels.isWhole ? 1 : 0);
        return {std::move(reply.body()), std::move(file)};
    } catch (const Error& error) {
        return {failure(errorOf(error)), OwnedFd()};
    }
}

std::string readText(MessageReader& request, std::chrono::nanoseconds work)
{
    const auto bytes = request.takeText();
    if (!request.isOk()) {
        return failure(PdfDocumentError::damaged);
    }
    try {
        WorkDeadline deadline(work);
        const auto text = readPopplerPageText(bytes, deadline);
        MessageWriter reply;
        reply.put(PageWorkStatus::done);
        reply.put<std::uint8_t>(text.isWhole ? 1 : 0);
        reply.putText(text.text);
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
            std::tie(reply, passed) = draw(request, work, kept);
        } else if (kind == PageWorkKind::readText) {
            reply = readText(request, work);
        } else {
            reply = failure(PdfDocumentError::cannotRender);
        }
        if (!sendMessage(socket, reply, passed.get(), std::nullopt)) {
            return 0;
        }
    }
}

} // namespace orvane::pdf::detail
