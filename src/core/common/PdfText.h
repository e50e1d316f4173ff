#pragma once

#include <string>
#include <string_view>

// The one reading of the bytes of PDF names and strings as text, shared by the PDF layer and the
// field-data readers so that a state read from a form and the same state read from a file name
// one text. Safe on any thread.
namespace orvane::PdfText {

// PDFDocEncoding (Latin-1 where the two agree) to UTF-8.
std::string fromPdfDocEncoding(std::string_view bytes);

// A string's bytes as text: UTF-16BE after its byte order mark (a cut or lone surrogate gives
// U+FFFD), UTF-8 after its mark or when the bytes are well-formed UTF-8 (tools that write UTF-8
// strings without a mark), else PDFDocEncoding.
std::string textString(std::string_view bytes);

// Whether a text written as a PDFDocEncoding string would read back as other text under
// textString: its bytes happen to be well-formed UTF-8 with bytes past ASCII ("Ã„" is C3 84).
// Such text is written as UTF-16.
bool isMisreadAsPdfDocEncoding(std::string_view pdfDocBytes);

// A name's bytes (after #xx decoding, without the slash) as text: the bytes themselves when they
// are well-formed UTF-8, else read as PDFDocEncoding. Writers of other programs put Latin-1 bytes
// into names ("/#DCnsicher" for "Ünsicher").
std::string nameText(std::string_view bytes);

// A name's bytes as a name token without the slash: every byte a name may not hold as itself
// (white space, controls, delimiters, "#", bytes past ASCII) as #xx, so the token reads back as
// exactly these bytes.
std::string escapedName(std::string_view bytes);

} // namespace orvane::PdfText
