/*
 * Extracts path operators from a page by joining its decoded content streams and running them
 * through qpdf's tokenizer. PathCollector receives the tokens in order, gathers operands until an
 * operator arrives, and tracks the matrix through "q", "Q" and "cm" so that each recorded
 * operation carries its own copy. Decoding and tokenizing failures share one outcome: what was
 * collected stays and isComplete becomes false.
 */
#include "core/pdf/PdfContentPaths.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace orvane {

namespace {

// Serves both directions, pathOperator() and token(). The size must match the rows: a larger one
// would add entries with empty text that stand for moveTo.
constexpr std::array<std::pair<std::string_view, PdfPathOperator>, 17> operators{{
    {"m", PdfPathOperator::moveTo},
    {"l", PdfPathOperator::lineTo},
    {"c", PdfPathOperator::curveTo},
    {"v", PdfPathOperator::curveToReplicateStart},
    {"y", PdfPathOperator::curveToReplicateEnd},
    {"re", PdfPathOperator::rectangle},
    {"h", PdfPathOperator::closePath},
    {"S", PdfPathOperator::stroke},
    {"s", PdfPathOperator::closeAndStroke},
    {"f", PdfPathOperator::fill},
    {"F", PdfPathOperator::fillObsolete},
    {"f*", PdfPathOperator::fillEvenOdd},
    {"B", PdfPathOperator::fillAndStroke},
    {"B*", PdfPathOperator::fillAndStrokeEvenOdd},
    {"b", PdfPathOperator::closeFillAndStroke},
    {"b*", PdfPathOperator::closeFillAndStrokeEvenOdd},
    {"n", PdfPathOperator::endPath},
}};

std::optional<PdfPathOperator> pathOperator(std::string_view word)
{
    for (const auto& [text, op] : operators) {
        if (text == word) {
            return op;
        }
    }
    return std::nullopt;
}

// Writes straight into the PdfContentPaths it is given, which must outlive it. Operands and
// operators count only at nesting level 0.
class PathCollector : public QPDFObjectHandle::TokenFilter {
  public:
    explicit PathCollector(PdfContentPaths& paths) : m_paths(paths) {}

    void handleToken(QPDFTokenizer::Token const& token) override
    {
        // Tokens keep arriving after stop(); they are dropped because operands and matrix can no
        // longer be relied on.
        if (m_stopped) {
            return;
        }
        using T = QPDFTokenizer;
        switch (token.getType()) {
        case T::tt_bad:
            stop();
            return;
        case T::tt_space:
        case T::tt_comment:
        case T::tt_eof:
            return;
        case T::tt_array_open:
        case T::tt_dict_open:
        case T::tt_brace_open:
            ++m_nesting;
            return;
        case T::tt_array_close:
        case T::tt_dict_close:
        case T::tt_brace_close:
            if (m_nesting == 0) {
                stop();
                return;
            }
            // An outermost array or dictionary becomes one non-numeric operand when it closes. In
            // "[3 [4 5]] 7 l" the level goes 1, 2, 1, 0, so "l" gets two operands: nullopt and 7.
            if (--m_nesting == 0) {
                m_operands.push_back(std::nullopt);
            }
            return;
        case T::tt_integer:
        case T::tt_real:
            if (m_nesting == 0) {
                m_operands.push_back(pdf::detail::parseNumber(token.getValue()));
            }
            return;
        case T::tt_word:
            if (m_nesting == 0) {
                handleOperator(token.getValue());
            }
            return;
        case T::tt_inline_image:
            m_operands.clear();
            return;
        default:
            if (m_nesting == 0) {
                m_operands.push_back(std::nullopt);
            }
            return;
        }
    }

    void stop()
    {
        m_stopped = true;
        m_paths.isComplete = false;
    }

  private:
    void handleOperator(const std::string& word)
    {
        if (const auto op = pathOperator(word)) {
            // The operands are moved out, and the clear() at the end of this function makes the
            // vector definitely empty for reuse.
            m_paths.operations.push_back({*op, std::move(m_operands), m_matrix});
        } else if (word == "q") {
            // Beyond the limit a "q" is only counted, which bounds memory yet keeps pairs matched.
            // Two levels past it, the first two "Q" just lower the counter and the third restores
            // a stored matrix.
            if (m_saved.size() < pdf::detail::maximumSavedStates) {
                m_saved.push_back(m_matrix);
            } else {
                ++m_unsavedStates;
            }
        } else if (word == "Q") {
            // Uncounted levels are the innermost, so they must be closed before the stack is
            // touched. A "Q" with nothing open is ignored.
            if (m_unsavedStates > 0) {
                --m_unsavedStates;
            } else if (!m_saved.empty()) {
                m_matrix = m_saved.back();
                m_saved.pop_back();
            }
        } else if (word == "cm") {
            concatenate();
        }
        // Every operator consumes the operands before it.
        m_operands.clear();
    }

    // A "cm" without six numbers is ignored, as viewers do.
    void concatenate()
    {
        if (m_operands.size() != 6) {
            return;
        }
        std::array<double, 6> v{};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!m_operands[i]) {
                return;
            }
            v[i] = *m_operands[i];
        }
        // The new matrix applies first, then the one in effect. With [1 0 0 1 10 0] in effect, "2
        // 0 0 2 3 4 cm" gives [2 0 0 2 13 4], which takes (1, 1) to (15, 6); the reverse order
        // would shift before scaling.
        m_matrix = PdfMatrix{v[0], v[1], v[2], v[3], v[4], v[5]}.then(m_matrix);
    }

    PdfContentPaths& m_paths;
    std::vector<std::optional<double>> m_operands;
    PdfMatrix m_matrix;
    std::vector<PdfMatrix> m_saved;
    std::size_t m_unsavedStates = 0;
    int m_nesting = 0;
    bool m_stopped = false;
};

// Array items are passed on unchecked so that read() can notice one that is not a stream. Without
// /Contents the list is empty, and the page reads as empty and complete.
std::vector<QPDFObjectHandle> contentStreams(QPDFObjectHandle page)
{
    std::vector<QPDFObjectHandle> streams;
    auto contents = page.getKey("/Contents");
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (auto item : contents.aitems()) {
            streams.push_back(item);
        }
    }
    return streams;
}

} // namespace

std::string_view token(PdfPathOperator op)
{
    for (const auto& [text, candidate] : operators) {
        if (candidate == op) {
            return text;
        }
    }
    return {};
}

PdfContentPaths PdfContentPaths::read(const PdfDocument& document, int pageIndex)
try {
    PdfContentPaths paths;
    const auto page = pdf::detail::page(document, pageIndex);
    if (!page) {
        return paths;
    }
    // Streams are decoded one by one so that a damaged stream keeps the ones before it.
    std::string content;
    for (auto stream : contentStreams(*page)) {
        std::string data;
        try {
            if (!stream.isStream()) {
                throw std::runtime_error("content is not a stream");
            }
            // Throws when the filters cannot be decoded at this level, which ends the reading like
            // any damaged stream.
            const auto buffer = stream.getStreamData(qpdf_dl_specialized);
            data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        } catch (const std::exception&) {
            paths.isComplete = false;
            // Later streams are not read either: the lost one may have held a "q" or "cm" that
            // their matrices depend on.
            break;
        }
        // Keeps tokens of neighbouring streams apart: "10" followed by "20 m" would otherwise read
        // as 1020.
        if (!content.empty() && content.back() != '\n') {
            content += '\n';
        }
        content += data;
    }

    // The collector only ever sets isComplete to false, so a decoding failure noted above
    // survives.
    PathCollector collector(paths);
    try {
        Pl_QPDFTokenizer tokenizer("page content", &collector);
        tokenizer.write(reinterpret_cast<const unsigned char*>(content.data()), content.size());
        // Needed before paths is returned, as the tokenizer may hold back input until it is told
        // that no more follows.
        tokenizer.finish();
    } catch (const std::exception&) {
        collector.stop();
    }
    return paths;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

} // namespace orvane
