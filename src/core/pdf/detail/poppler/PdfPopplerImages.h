#pragma once

// Internal to the PDF layer: what poppler's image decoders do before an image's first row is read.

#include "core/pdf/detail/costs/PdfImageCodestreams.h"

// Object.h first: it includes Stream.h halfway, where its own inline functions need it.
#include <Object.h>
#include <Stream.h>

#include <cstdint>
#include <optional>

namespace orvane::pdf::detail {

// Whether an image is inline, and if so whether its data were weighed with the content that holds
// it before the page was handed to poppler, which reads an inline image's data only once.
enum class InlineImage { no, weighed, unweighed };

// The decoding the whole-image decoders in `image`'s filter chain (JBIG2 with its globals, JPEG)
// do before its first row is read, from the sizes their coded data declare. Empty when that
// cannot be read within the data read for it, or for an inline image not weighed. JPEG 2000
// images are weighed before poppler sees them, and count nothing here.
std::optional<ImageDecoding> decodingBeforeRows(Stream* image, InlineImage inlineImage);

// An image's data as poppler reads them to draw it, noting whether they ended before the rows the
// image's dictionary declares: a decoder that gives up (a JPEG declaring a size past the worker's
// memory) ends its data there, and poppler draws the rest blank without a word. Used for the
// drawing of one image only; `data` stays the caller's.
class ImageRowsRead final : public Stream {
  public:
    // `rowBytes` is the bytes of one row (width x components x bits, rounded up to a byte).
    ImageRowsRead(Stream* data, std::uint64_t rowBytes, std::uint64_t rows);
    ~ImageRowsRead() override = default;

    // True once the data ended before every declared row was read.
    bool endedEarly() const { return m_endedEarly; }

    StreamKind getKind() const override { return m_data->getKind(); }
    void reset() override;
    void close() override { m_data->close(); }
    int getChar() override;
    int lookChar() override;
    int getUnfilteredChar() override { return m_data->getUnfilteredChar(); }
    void unfilteredReset() override { m_data->unfilteredReset(); }
    Goffset getPos() override { return m_data->getPos(); }
    void setPos(Goffset pos, int dir = 0) override { m_data->setPos(pos, dir); }
    bool isBinary(bool last = true) const override { return m_data->isBinary(last); }
    BaseStream* getBaseStream() override { return m_data->getBaseStream(); }
    Stream* getUndecodedStream() override { return m_data->getUndecodedStream(); }
    Dict* getDict() override { return m_data->getDict(); }
    Object* getDictObject() override { return m_data->getDictObject(); }
    Stream* getNextStream() const override { return m_data; }

  private:
    Stream* m_data;
    std::uint64_t m_expected;
    std::uint64_t m_read = 0;
    bool m_endedEarly = false;
};

} // namespace orvane::pdf::detail
