#include "core/docx/detail/DocxReadBack.h"

#include <string>

#include "core/common/XmlText.h"

namespace orvane::DocxFormEngine::detail {
namespace {

// Text as compared: every run of white space one space, trimmed, so that a line break written as
// a space or a w:br reads the same.
std::string comparable(std::string_view text)
{
    std::string out;
    bool isSpace = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            isSpace = !out.empty();
            continue;
        }
        if (isSpace) {
            out += ' ';
            isSpace = false;
        }
        out += c;
    }
    return out;
}

} // namespace

bool showsValue(std::string_view region, bool isOwnControl, const DocxFieldAnchor& anchor,
                std::string_view value)
{
    if (anchor.fieldKind == DocxFormFieldKind::contentControlCheckbox &&
        anchor.kind == DocxFieldAnchor::Kind::contentControl) {
        return !isOwnControl || isTickedCheckbox(region) == checkboxValue(value);
    }
    const std::string wanted = comparable(value);
    if (isOwnControl && anchor.blank.empty()) {
        return comparable(controlText(region)) == wanted;
    }
    // Text a token or an underscore blank became stands bare inside its text element.
    const std::string text =
        region.starts_with('<') ? shownText(region) : XmlText::unescaped(region);
    return comparable(text).find(wanted) != std::string::npos;
}

} // namespace orvane::DocxFormEngine::detail
