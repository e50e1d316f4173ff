#include "core/pdf/PdfEmbeddedFile.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Pipeline.hh>

#include <set>
#include <stdexcept>

namespace orvane {

namespace {

constexpr int maxTreeDepth = 64;

// Collects decoded bytes and gives up once they pass the limit.
class LimitedSink : public Pipeline {
  public:
    explicit LimitedSink(std::size_t limit) : Pipeline("embedded file", nullptr), m_limit(limit) {}

    void write(unsigned char const* data, size_t length) override
    {
        if (length > m_limit - m_bytes.size()) {
            throw std::length_error("embedded file larger than the limit");
        }
        m_bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

    std::string take() { return std::move(m_bytes); }

  private:
    std::size_t m_limit;
    std::string m_bytes;
};

std::optional<std::string> decoded(QPDFObjectHandle stream, std::size_t maxBytes)
{
    LimitedSink sink(maxBytes);
    try {
        bool attempted = false;
        if (!stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, true, false)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return sink.take();
}

struct Walk {
    std::size_t maxBytes;
    std::set<QPDFObjGen> seen;
    std::vector<PdfEmbeddedFile> files;

    void node(QPDFObjectHandle tree, int depth)
    {
        if (!tree.isDictionary() || depth > maxTreeDepth) {
            return;
        }
        const QPDFObjGen id = tree.getObjGen();
        if (id.isIndirect() && !seen.insert(id).second) {
            return;
        }
        auto names = tree.getKey("/Names");
        if (names.isArray()) {
            const int count = names.getArrayNItems();
            for (int i = 0; i + 1 < count; i += 2) {
                auto key = names.getArrayItem(i);
                auto filespec = names.getArrayItem(i + 1);
                if (key.isNull() || filespec.isNull()) {
                    break;
                }
                if (!filespec.isDictionary()) {
                    continue;
                }
                auto stream = pdf::detail::keyOf(filespec.getKey("/EF"), "/F");
                if (!stream.isStream()) {
                    continue;
                }
                files.push_back({pdf::detail::textOf(key), decoded(stream, maxBytes)});
            }
        }
        auto kids = tree.getKey("/Kids");
        if (kids.isArray()) {
            for (auto kid : kids.aitems()) {
                node(kid, depth + 1);
            }
        }
    }
};

} // namespace

std::vector<PdfEmbeddedFile> PdfEmbeddedFile::readAll(const PdfDocument& document,
                                                      std::size_t maxBytes)
try {
    QPDF* qpdf = pdf::detail::PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        return {};
    }
    Walk walk{maxBytes, {}, {}};
    walk.node(pdf::detail::keyOf(qpdf->getRoot().getKey("/Names"), "/EmbeddedFiles"), 0);
    return std::move(walk.files);
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

} // namespace orvane
