#include "core/pdf/detail/PdfStreamData.h"

#include <qpdf/Pipeline.hh>

#include <stdexcept>

namespace orvane::pdf::detail {

namespace {

// Collects stream data up to a limit on the size of `into`, and stops the decoding past it.
class BoundedData : public Pipeline {
  public:
    BoundedData(std::string& into, std::size_t limit)
        : Pipeline("bounded stream data", nullptr), m_into(into), m_limit(limit)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (m_into.size() > m_limit || length > m_limit - m_into.size()) {
            m_isOverLimit = true;
            throw std::length_error("stream data past the limit");
        }
        m_into.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    bool isOverLimit() const { return m_isOverLimit; }

  private:
    std::string& m_into;
    std::size_t m_limit;
    bool m_isOverLimit = false;
};

} // namespace

StreamData appendStreamData(QPDFObjectHandle stream, std::string& into, std::size_t limit)
{
    BoundedData sink(into, limit);
    bool attempted = false;
    bool isWhole = false;
    try {
        isWhole = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        // Damaged data, or the limit: qpdf passes some of its pipelines' exceptions on.
    }
    return {!sink.isOverLimit(), attempted, isWhole};
}

} // namespace orvane::pdf::detail
