/*
 * Turns the widget annotations of a document or of one page into plain PdfWidget records. Both
 * readers go through appendPage, which picks the widgets out of /Annots, and widgetRecord, which
 * resolves the field chain once and takes the field's attributes from it. A byte budget and a
 * cache of decoded scripts are created per call and passed down through both. When the budget runs
 * out, an exception ends the whole reading, so a caller gets a full list or an error, not a
 * shortened list.
 */
#include "core/pdf/PdfWidget.h"

#include "core/common/PdfText.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfStreamData.h"
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include <qpdf/Buffer.hh>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace orvane {

namespace {

using pdf::detail::WidgetKind;

// Charges what a reading keeps to its bound; past it the reading is refused.
class KeptBytes {
  public:
    explicit KeptBytes(const PdfDocument& document)
        : m_left(PdfWidgetLimits::keptBytes(document.bytes().size()))
    {
    }
    // The comparison comes before the subtraction because m_left is unsigned and would wrap around
    // to a huge budget. A charge that uses up exactly what is left still passes.
    void charge(std::size_t bytes)
    {
        if (bytes > m_left) {
            throw std::length_error("widget names and values past their bound");
        }
        m_left -= bytes;
    }
    void charge(const std::optional<std::string>& text) { charge(text ? text->size() : 0); }
    // Counts the value with everything nested in it: an array of the strings "ab" and "c" costs
    // three times sizeof(PdfValue) plus 3 bytes of text. Charging the fixed size as well means
    // that a long array of empty items still uses up the budget.
    void charge(const PdfValue& value)
    {
        charge(sizeof(PdfValue) + value.text.size());
        for (const auto& key : value.keys) {
            charge(key.size() + sizeof(std::string));
        }
        for (const auto& item : value.items) {
            charge(item);
        }
    }

  private:
    // Bytes that may still be kept; it only goes down during a reading.
    std::size_t m_left;
};
// Keystroke scripts read from streams, by stream: a stream many fields name is decoded once.
using ScriptsRead = std::map<QPDFObjGen, std::optional<std::string>>;

// A keystroke script is a string or a stream of JavaScript; a broken one is no script.
std::optional<std::string> keystrokeScriptOf(const std::vector<QPDFObjectHandle>& chain,
                                             ScriptsRead& scriptsRead)
{
    auto actions = pdf::detail::inheritedFieldValue(chain, "/AA");
    if (!actions.isDictionary()) {
        return std::nullopt;
    }
    auto keystroke = actions.getKey("/K");
    if (!keystroke.isDictionary()) {
        return std::nullopt;
    }
    auto script = keystroke.getKey("/JS");
    if (script.isString()) {
        return pdf::detail::textValue(script);
    }
    if (!script.isStream()) {
        return std::nullopt;
    }
    const QPDFObjGen id = script.getObjGen();
    // A stream that gave no script is remembered as nullopt, so this returns early for it too and
    // it is not decoded again.
    if (const auto known = scriptsRead.find(id); known != scriptsRead.end()) {
        return known->second;
    }
    std::string text;
    const auto data = pdf::detail::appendStreamData(script, text, pdf::detail::longestScript);
    std::optional<std::string> found;
    // A script that is cut off, undecodable or over the length limit is dropped whole, so no
    // caller gets a fragment.
    if (data.isWithinLimit && data.isDecoded && data.isWhole) {
        found = std::move(text);
    }
    // Direct objects share the id 0 0, so an entry under it would hand one object's script to
    // another.
    if (id.isIndirect()) {
        scriptsRead.emplace(id, found);
    }
    return found;
}

void setOnState(PdfWidget& widget, QPDFObjectHandle annotation)
{
    widget.isButtonOn = pdf::detail::isButtonOn(annotation);
    widget.onStateBytes = pdf::detail::normalOnState(annotation);
    // The name is derived from the bytes and the bytes are kept, since the decoded text may not
    // lead back to the same PDF name.
    if (widget.onStateBytes) {
        widget.onStateName = PdfText::nameText(*widget.onStateBytes);
    }
    widget.buttonOption = pdf::detail::buttonOption(annotation);
}

// Reads one widget. The index is its position in /Annots, which inheritedValue later uses to find
// the annotation again. An exception from a charge leaves the record unfinished, and it is never
// added to the list.
PdfWidget widgetRecord(QPDFObjectHandle annotation, int pageIndex, int index,
                       PdfAppearanceCheck appearance, KeptBytes& kept, ScriptsRead& scriptsRead)
{
    PdfWidget widget;
    widget.annotation = pdf::detail::annotationRecord(annotation, pageIndex, index, appearance);
    // Resolved once and reused for the lookups below, so the parents are not walked again for each
    // attribute.
    const auto chain = pdf::detail::fieldChain(annotation);
    // Each part is charged as soon as it is read, so a reading past the bound stops there.
    kept.charge(sizeof(PdfWidget));
    widget.partialName = pdf::detail::ownPartialName(chain);
    kept.charge(widget.partialName);
    widget.fieldName = pdf::detail::qualifiedFieldName(chain);
    kept.charge(widget.fieldName);
    widget.alternateName = pdf::detail::toPdfValue(pdf::detail::ownAlternateName(chain));
    kept.charge(widget.alternateName);
    widget.fieldFlags = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/Ff"));
    widget.maxLength = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/MaxLen"));
    widget.options = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/Opt"));
    kept.charge(widget.options);
    auto value = pdf::detail::inheritedFieldValue(chain, "/V");
    widget.value = pdf::detail::toPdfValue(value);
    kept.charge(widget.value);
    widget.stringValue = pdf::detail::textValue(value);
    // Only a name still needs converting here; running a string through nameText as well would
    // decode it twice.
    if (widget.stringValue && value.isName()) {
        widget.stringValue = PdfText::nameText(*widget.stringValue);
    }
    kept.charge(widget.stringValue);
    widget.appearanceState = pdf::detail::appearanceStateOf(annotation);
    if (widget.appearanceState) {
        widget.appearanceState = PdfText::nameText(*widget.appearanceState);
    }
    kept.charge(widget.appearanceState);
    widget.keystrokeScript = keystrokeScriptOf(chain, scriptsRead);
    // A script taken from scriptsRead is charged again, because each widget holds its own copy of
    // it.
    kept.charge(widget.keystrokeScript);

    // Only radio buttons and check boxes get an on-state. The other kinds keep the defaults, so
    // isButtonOn stays false for them, and an unknown kind leaves both type fields unknown.
    switch (pdf::detail::widgetKind(chain)) {
    case WidgetKind::text:
        widget.fieldType = PdfFieldType::text;
        break;
    case WidgetKind::choice:
        widget.fieldType = PdfFieldType::choice;
        break;
    case WidgetKind::signature:
        widget.fieldType = PdfFieldType::signature;
        break;
    case WidgetKind::pushButton:
        widget.fieldType = PdfFieldType::button;
        widget.controlType = PdfWidgetControlType::pushButton;
        break;
    case WidgetKind::radioButton:
        widget.fieldType = PdfFieldType::button;
        widget.controlType = PdfWidgetControlType::radioButton;
        setOnState(widget, annotation);
        break;
    case WidgetKind::checkBox:
        widget.fieldType = PdfFieldType::button;
        widget.controlType = PdfWidgetControlType::checkBox;
        setOnState(widget, annotation);
        break;
    case WidgetKind::unknown:
        break;
    }
    return widget;
}

// Adds the widgets of one page to the end of the list. A page that is not found, or has no /Annots
// array, adds nothing and is no error.
void appendPage(const PdfDocument& document, int pageIndex, std::vector<PdfWidget>& out,
                PdfAppearanceCheck appearance, KeptBytes& kept, ScriptsRead& scriptsRead)
{
    auto pageObject = pdf::detail::page(document, pageIndex);
    if (!pageObject) {
        return;
    }
    auto annots = pageObject->getKey("/Annots");
    if (!annots.isArray()) {
        return;
    }
    // A widget listed again is the same widget, read where it is first listed.
    std::set<QPDFObjGen> listed;
    const int count = annots.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        auto annotation = annots.getArrayItem(i);
        // With /Annots [5 0 R 5 0 R 6 0 R], the records get the indexes 0 and 2: the repeat is
        // skipped but still counts as a position. Direct annotations have no id of their own to
        // compare, so they are not checked for repeats. The set covers one page only.
        if (annotation.isIndirect() && !listed.insert(annotation.getObjGen()).second) {
            continue;
        }
        if (pdf::detail::isWidget(annotation)) {
            out.push_back(widgetRecord(annotation, pageIndex, i, appearance, kept, scriptsRead));
        }
    }
}

} // namespace

long long PdfWidget::flags() const
{
    return fieldFlags.asInteger().value_or(0);
}

std::size_t PdfWidgetLimits::keptBytes(std::size_t documentBytes)
{
    // Dividing the maximum first avoids a product that could overflow. If the factor were 4 and
    // the maximum 100, a document of 26 bytes would exceed 25 and get 100 without multiplying.
    const std::size_t scaled = documentBytes > maximumKeptBytes / keptPerDocumentByte
                                   ? maximumKeptBytes
                                   : documentBytes * keptPerDocumentByte;
    // Raises the budget of a small document to the minimum, so that a short file with a few long
    // values can still be read.
    return std::clamp(scaled, minimumKeptBytes, maximumKeptBytes);
}

std::vector<PdfWidget> PdfWidget::readAll(const PdfDocument& document,
                                          PdfAppearanceCheck appearance)
try {
    std::vector<PdfWidget> widgets;
    // One budget and one script cache serve all pages, so a script stream shared by fields on
    // different pages is decoded once.
    KeptBytes kept(document);
    ScriptsRead scriptsRead;
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        appendPage(document, p, widgets, appearance, kept, scriptsRead);
    }
    return widgets;
} catch (const std::exception&) {
    // Must leave by throwing: running off the end of this handler without a return value would be
    // undefined behaviour.
    pdf::detail::rethrowAsPdfError();
}

std::vector<PdfWidget> PdfWidget::readPage(const PdfDocument& document, int pageIndex,
                                           PdfAppearanceCheck appearance)
try {
    std::vector<PdfWidget> widgets;
    // The single page gets the budget of the whole document, so a page may be readable here even
    // though readAll refuses the document.
    KeptBytes kept(document);
    ScriptsRead scriptsRead;
    appendPage(document, pageIndex, widgets, appearance, kept, scriptsRead);
    return widgets;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

PdfValue PdfWidget::inheritedValue(const PdfDocument& document, std::string_view key) const
try {
    // Looks the annotation up again by its stored page and index, so the document should still
    // have the same /Annots order as when this record was read.
    auto object = pdf::detail::annotationObject(document, annotation.pageIndex, annotation.index);
    if (!object) {
        return {};
    }
    return pdf::detail::toPdfValue(
        pdf::detail::inheritedFieldValue(*object, pdf::detail::pdfKey(key)));
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

// An /Opt of ["A" ["1" "One"] ["x"]] gives A/A and 1/One. Because the odd third element is
// skipped, a position in the result can differ from the position in /Opt.
std::vector<PdfChoiceOption> choiceOptions(const PdfValue& opt)
{
    std::vector<PdfChoiceOption> options;
    if (opt.type != PdfValue::Type::array) {
        return options;
    }
    for (const auto& item : opt.items) {
        if (item.type == PdfValue::Type::string) {
            options.push_back({item.text, item.text});
        } else if (item.type == PdfValue::Type::array && item.items.size() == 2 &&
                   item.items[0].type == PdfValue::Type::string &&
                   item.items[1].type == PdfValue::Type::string) {
            options.push_back({item.items[0].text, item.items[1].text});
        }
    }
    return options;
}

} // namespace orvane
