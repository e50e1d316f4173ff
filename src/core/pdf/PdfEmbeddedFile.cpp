/*
 * Walks the embedded-files name tree depth first and decodes each file found into memory, up to a
 * size limit. The walk finds the stream behind each name, the decoder first checks the declared
 * size, and only then does qpdf push the decoded bytes through a sink that stops storing past the
 * limit. A file that is too large or fails to decode is still listed, without data.
 */
#include "core/pdf/PdfEmbeddedFile.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Pipeline.hh>

#include <set>
#include <stdexcept>

namespace orvane {

namespace {

// Collects decoded bytes up to the limit; past it, only counts them.
class LimitedSink : public Pipeline {
  public:
    explicit LimitedSink(std::size_t limit) : Pipeline("embedded file", nullptr), m_limit(limit) {}

    void write(unsigned char const* data, size_t length) override
    {
        m_count += length;
        if (m_count > m_limit) {
            // Swapping frees the memory, which clear() need not do. With a limit of 10, writes of
            // 6 and 6 bytes keep the first, then drop it at a count of 12; later writes only raise
            // the count.
            std::string().swap(m_bytes);
            return;
        }
        m_bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

    bool isOverLimit() const { return m_count > m_limit; }
    std::uint64_t count() const { return m_count; }
    // Empties the sink, so call it once, after decoding has ended.
    std::string take() { return std::move(m_bytes); }

  private:
    std::size_t m_limit;
    std::uint64_t m_count = 0;
    std::string m_bytes;
};

std::optional<std::uint64_t> declaredSize(QPDFObjectHandle stream)
{
    auto size = pdf::detail::keyOf(stream.getDict().getKey("/Params"), "/Size");
    // A negative size counts as undeclared; cast to unsigned, -1 would become a huge number and
    // put the file over the limit.
    if (size.isInteger() && size.getIntValue() >= 0) {
        return static_cast<std::uint64_t>(size.getIntValue());
    }
    return std::nullopt;
}

// A file over the limit keeps no bytes but is still listed with its size, so that it is never
// dropped from the list unseen.
void decodeInto(PdfEmbeddedFile& file, QPDFObjectHandle stream, std::size_t maxBytes)
{
    // A file declared larger than the limit is taken at its word without decoding: at worst a
    // small file is refused for export, and one that lies the other way stops at the limit.
    if (const auto declared = declaredSize(stream); declared && *declared > maxBytes) {
        file.isOverLimit = true;
        file.byteCount = declared;
        return;
    }
    LimitedSink sink(maxBytes);
    try {
        bool attempted = false;
        // On a false return or an exception, bytes already collected go away with the sink, and
        // both data and byteCount stay unset.
        if (!stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, true, false)) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    if (sink.isOverLimit()) {
        file.isOverLimit = true;
        file.byteCount = sink.count();
        return;
    }
    file.byteCount = sink.count();
    file.data = sink.take();
}

// State of one traversal, shared by all recursion levels. The limit applies to each file, not to
// their sum.
struct Walk {
    std::size_t maxBytes;
    std::set<QPDFObjGen> seen;
    std::vector<PdfEmbeddedFile> files;

    void node(QPDFObjectHandle tree, int depth)
    {
        if (!tree.isDictionary() || depth > pdf::detail::maxNameTreeDepth) {
            return;
        }
        const QPDFObjGen id = tree.getObjGen();
        // Stops loops through /Kids. Direct nodes have no object number to remember, so only the
        // depth limit bounds them.
        if (id.isIndirect() && !seen.insert(id).second) {
            return;
        }
        auto names = tree.getKey("/Names");
        if (names.isArray()) {
            const int count = names.getArrayNItems();
            // Names and values alternate: an array of five elements gives the pairs 0-1 and 2-3,
            // and element 4 is left out.
            for (int i = 0; i + 1 < count; i += 2) {
                auto key = names.getArrayItem(i);
                auto filespec = names.getArrayItem(i + 1);
                if (key.isNull() || filespec.isNull()) {
                    // Ends only this node's pairs; its /Kids are still visited below.
                    break;
                }
                if (!filespec.isDictionary()) {
                    continue;
                }
                auto stream = pdf::detail::keyOf(filespec.getKey("/EF"), "/F");
                if (!stream.isStream()) {
                    continue;
                }
                PdfEmbeddedFile file;
                file.name = pdf::detail::textOf(key);
                if (filespec.isIndirect()) {
                    file.filespecReference.emplace(filespec.getObjectID(),
                                                   filespec.getGeneration());
                }
                decodeInto(file, stream, maxBytes);
                files.push_back(std::move(file));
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
    // A member of a local is not moved implicitly on return, so without std::move every file's
    // data would be copied.
    return std::move(walk.files);
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

} // namespace orvane
