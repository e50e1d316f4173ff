/*
 * Reads a PDF's widgets into field records and, where a catalogue template fits, binds curated
 * meanings to them by field name. collectFields makes one record per widget through makeField, the
 * records' names become the keys a template is chosen by, the chosen template is bound, and
 * display names are enhanced last. A scan that must identify the form itself reads page text only
 * after the other evidence gave nothing. The id from stableID ties a record to its entry in the
 * widget index, so both must come from the same name, origin and page index. No state is kept
 * between calls.
 */
#include "core/documents/PDFFormScanner.h"

#include "core/common/ListSelections.h"
#include "core/common/PdfText.h"
#include "core/common/Text.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormDisplayNameEnhancer.h"
#include "core/documents/detail/CatalogueBinding.h"
#include "core/documents/detail/DisplayNameRules.h"
#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfValue.h"
#include "core/pdf/PdfWidget.h"
#include "core/semantics/BoxFit.h"
#include "core/semantics/CuratedFormSemanticsStore.h"

#include <algorithm>
#include <unordered_map>

namespace orvane {

namespace PDFFormScanner {

namespace {

// PDF numbers flag bits from 1, so bit n is the mask 1 << (n - 1): multiline is bit 13 (1 << 12 =
// 4096) and multi-select bit 22 (1 << 21).
constexpr long long readOnlyBit = 1;
constexpr long long requiredBit = 2;
constexpr long long multilineBit = 4096;
constexpr long long multiSelectBit = 1LL << 21;

Rect boundsOf(const PdfWidget& widget)
{
    const PdfRect& rect = widget.annotation.rect;
    return Rect{rect.x, rect.y, rect.width, rect.height};
}

// Stands in for a missing name, built from position alone so that reading the same file again
// gives the same name. A widget on page 0 at x 72.4, y 700.6 becomes "field_0_72_701".
std::string fallbackName(const Rect& bounds, std::int64_t pageIndex)
{
    return "field_" + std::to_string(pageIndex) + "_" + Text::formatDouble(bounds.x, 0) + "_" +
           Text::formatDouble(bounds.y, 0);
}

std::string fieldNameOf(const PdfWidget& widget, const Rect& bounds, std::int64_t pageIndex)
{
    // Only a missing name gets the fallback. A name that is present but empty stays empty, and
    // displayNameOf and the widget index treat that case separately.
    return widget.fieldName ? *widget.fieldName : fallbackName(bounds, pageIndex);
}

// Tries the tooltip (/TU) first, then the last part of the name without its index, then the whole
// name. Scans may still replace the result when a template is bound or the names are enhanced.
std::string displayNameOf(const PdfWidget& widget, const std::string& fieldName,
                          std::int64_t pageIndex)
{
    if (auto tooltip = widget.alternateName.asString(); tooltip && !tooltip->empty()) {
        return *tooltip;
    }
    // Reached only when the widget has a name and it is empty, since a missing one was already
    // replaced by the fallback. The number is the page index as passed in, counted from 0.
    if (fieldName.empty()) {
        return "Field " + std::to_string(pageIndex);
    }
    // The widget's own partial name is the leaf; splitting the full name at its last full stop
    // would cut a partial name that holds one.
    const std::string leaf = widget.fieldName && widget.partialName
                                 ? FieldNameLeaf::withoutIndex(*widget.partialName)
                                 : FieldNameLeaf::leafWithoutIndex(fieldName);
    // A name that leaves nothing once its index is removed is shown whole, so the label is not
    // blank.
    return leaf.empty() ? fieldName : leaf;
}

// Pairs [export label] give their labels, plain strings themselves, in any mix: a list that
// writes some options as pairs still offers all of them. Entries of no such shape are skipped.
std::vector<std::string> optionLabels(const PdfValue& opt)
{
    std::vector<std::string> labels;
    // A missing or malformed option list gives no options rather than an error.
    if (opt.type != PdfValue::Type::array) {
        return labels;
    }
    for (const auto& item : opt.items) {
        if (item.type == PdfValue::Type::string) {
            labels.push_back(item.text);
        } else if (item.type == PdfValue::Type::array && !item.items.empty() &&
                   item.items.back().type == PdfValue::Type::string) {
            labels.push_back(item.items.back().text);
        }
    }
    return labels;
}

// The export value of each option optionLabels gives, in its order: a pair's first string, a
// plain string itself.
std::vector<std::string> optionExportValues(const PdfValue& opt)
{
    std::vector<std::string> values;
    if (opt.type != PdfValue::Type::array) {
        return values;
    }
    // The accepted shapes must stay the same as in optionLabels, or the two lists lose their
    // index-by-index match. The entries [(a) (Alpha)], (B) and 7 give the labels Alpha, B and the
    // export values a, B; the number is skipped in both.
    for (const auto& item : opt.items) {
        if (item.type == PdfValue::Type::string) {
            values.push_back(item.text);
        } else if (item.type == PdfValue::Type::array && !item.items.empty() &&
                   item.items.back().type == PdfValue::Type::string) {
            // A pair whose first element is not a string still needs an entry here, so its label
            // doubles as the export value; skipping it would shift every later value by one.
            values.push_back(item.items.front().type == PdfValue::Type::string
                                 ? item.items.front().text
                                 : item.items.back().text);
        }
    }
    return values;
}

// Every string of a /V array, in the form of ListSelections.
std::string selectionsValue(const PdfValue& value)
{
    std::vector<std::string> selections;
    for (const auto& item : value.items) {
        if (item.type == PdfValue::Type::string) {
            selections.push_back(item.text);
        }
    }
    return ListSelections::joined(selections);
}

std::string buttonValue(const PdfWidget& widget)
{
    return std::string(widget.isButtonOn ? PDFFormField::onValue : PDFFormField::offValue);
}

// Keeps the names a button's on-state goes by, whether or not the button is on now.
// PDFFormWidgetIndex compares a value with onStateName and buttonOption to tell whether a check
// box is on.
void setOnState(const PdfWidget& widget, PDFFormField& field)
{
    field.onStateName = widget.onStateName;
    if (widget.onStateBytes) {
        // Made from the name's raw bytes rather than from onStateName, and left at its default
        // when the widget has none.
        field.onStatePDFName = PdfText::escapedName(*widget.onStateBytes);
    }
    field.buttonOption = widget.buttonOption;
}

// Needs field.fieldName to be set already, because a radio button's group is taken from it. Types
// that leave the switch by return set their own value or keep the default; only the unknown type
// reaches the lines after it.
void setKindAndValue(const PdfWidget& widget, PDFFormField& field)
{
    using Kind = PDFFormField::Kind;
    const std::string stringValue = widget.stringValue.value_or("");
    switch (widget.fieldType) {
    case PdfFieldType::button:
        if (widget.controlType == PdfWidgetControlType::radioButton) {
            // Buttons of one field share its full name and so land in one group; the widget index
            // turns the others of that group off when one is turned on.
            field.kind = Kind::radio(field.fieldName);
            field.value = buttonValue(widget);
            setOnState(widget, field);
        } else if (widget.controlType == PdfWidgetControlType::checkBox) {
            field.kind = Kind::checkbox();
            field.value = buttonValue(widget);
            setOnState(widget, field);
        } else {
            // Neither radio button nor check box: it holds no on/off state, so value and on-state
            // keep their defaults.
            field.kind = Kind::button();
        }
        return;
    case PdfFieldType::text:
        field.kind = Kind::text();
        field.value = stringValue;
        return;
    case PdfFieldType::choice:
        field.kind = Kind::choice(optionLabels(widget.options));
        field.optionExportValues = optionExportValues(widget.options);
        field.isMultiSelect = (widget.flags() & multiSelectBit) != 0;
        // Both conditions matter: a multi-select list with a single selection may store a plain
        // string, and an array on a list without the flag is not joined. Either case takes the
        // string value, which is empty if the widget has none.
        field.value = field.isMultiSelect && widget.value.type == PdfValue::Type::array
                          ? selectionsValue(widget.value)
                          : stringValue;
        return;
    case PdfFieldType::signature:
        // No value is copied for a signature, so the record only shows that the field exists.
        field.kind = Kind::signature();
        return;
    case PdfFieldType::unknown:
        break;
    }
    field.kind = Kind::unknown();
    field.value = stringValue;
}

// Shared by the scans and by widgetIndex. With an index given, each widget adds one entry in the
// same pass as its record, so entries and records agree in order, id and name.
std::vector<PDFFormField> collectFields(const PdfDocument& document,
                                        PDFFormWidgetIndex* index = nullptr)
{
    std::vector<PDFFormField> fields;
    // A field needs no appearance stream to be listed. The widgets are read in one reading, whose
    // bound on what it keeps holds for the whole document.
    for (const auto& widget : PdfWidget::readAll(document, PdfAppearanceCheck::skip)) {
        const int pageIndex = widget.annotation.pageIndex;
        fields.push_back(makeField(widget, pageIndex));
        if (index != nullptr) {
            // The reference is good only until the next push_back, which may move the records; the
            // index entry is therefore built within this iteration.
            const PDFFormField& field = fields.back();
            index->add(
                {{pageIndex, widget.annotation.index}, field.id, field.fieldName, field.bounds});
        }
    }
    return fields;
}

// What a template is chosen by: the widgets' names, one entry per widget, and the file's bytes
// (only for a document opened from a file).
struct TemplateKeys {
    std::vector<std::string> fieldNames;
    // A view that owns nothing: the keys must not be used after the storage it points to is gone.
    std::optional<std::string_view> documentBytes;
    std::int64_t pageCount = 0;
};

TemplateKeys templateKeys(const std::vector<PDFFormField>& fields, const PdfDocument& document)
{
    TemplateKeys keys;
    keys.fieldNames.reserve(fields.size());
    for (const auto& field : fields) {
        keys.fieldNames.push_back(field.fieldName);
    }
    // Without a source path the bytes stay unset, leaving names and page count as the keys.
    if (document.sourcePath()) {
        keys.documentBytes = document.bytes();
    }
    keys.pageCount = document.pageCount();
    return keys;
}

// The revision whose field set (or file) is exactly this document's.
std::optional<CuratedFormSemanticTemplate>
exactTemplate(const TemplateKeys& keys, const CuratedFormSemanticsCatalog& catalogue)
{
    return CuratedFormSemanticsStore::identifiedTemplate(keys.documentBytes, keys.pageCount,
                                                         keys.fieldNames, catalogue);
}

// The identified form's own revision, else the exact one. Names of one revision never reach
// another, so nothing binds without an identity.
std::optional<CuratedFormSemanticTemplate>
chooseTemplate(const TemplateKeys& keys, const std::optional<std::string>& formID,
               const CuratedFormSemanticsCatalog& catalogue)
{
    auto curatedTemplate = CuratedFormSemanticsStore::compatibleTemplate(
        formID, keys.documentBytes, keys.pageCount, keys.fieldNames, catalogue);
    // The exact match is tried only when the form id led to no template, so a known form's own
    // revision wins.
    return curatedTemplate ? curatedTemplate : exactTemplate(keys, catalogue);
}

PDFFormScan finishScan(std::vector<PDFFormField> fields, PDFFormScan result,
                       const std::optional<std::string>& formID)
{
    // Binding comes before the enhancement, which thus works on records that already carry their
    // curated names and meanings.
    if (result.curatedTemplate) {
        fields = documents::detail::bindTemplate(std::move(fields), *result.curatedTemplate);
    }
    // The enhancer identifies the document exactly as the scan (no file name), so the id is reused
    // instead of reading the first page's text twice; a bound template names the form exactly.
    result.fields = documents::detail::enhanceDisplayNames(
        std::move(fields), result.curatedTemplate ? result.curatedTemplate->formID : formID);
    return result;
}

} // namespace

std::vector<PDFFormField> scan(const PdfDocument& document,
                               const CuratedFormSemanticsCatalog& catalogue)
{
    return scanWithWidgets(document, catalogue).fields;
}

// Tries three sources of identity in turn: the file without its name, the exact field set or
// bytes, then the page text. The first that answers settles the form.
PDFFormScan scanWithWidgets(const PdfDocument& document,
                            const CuratedFormSemanticsCatalog& catalogue)
{
    PDFFormScan result;
    auto fields = collectFields(document, &result.widgets);
    // The keys copy the field names, so they stay usable whatever later happens to the records,
    // which are moved into finishScan.
    const auto keys = templateKeys(fields, document);
    auto formID = FormIdentifier::identifyFromFile(document, std::nullopt);
    if (formID) {
        // The assignment in the next condition is intended: it stores the exact template and tests
        // whether there is one.
        result.curatedTemplate = chooseTemplate(keys, formID, catalogue);
    } else if ((result.curatedTemplate = exactTemplate(keys, catalogue))) {
        // Widgets that are exactly one revision's name the form: its page text is not read.
    } else {
        formID = FormIdentifier::identifyFromPageText(document);
        // The exact match is not repeated here, since this branch is reached only after it failed.
        result.curatedTemplate = CuratedFormSemanticsStore::compatibleTemplate(
            formID, keys.documentBytes, keys.pageCount, keys.fieldNames, catalogue);
    }
    return finishScan(std::move(fields), std::move(result), formID);
}

PDFFormWidgetIndex widgetIndex(const PdfDocument& document)
{
    PDFFormWidgetIndex index;
    collectFields(document, &index);
    return index;
}

std::vector<PDFFormField> scan(const PdfDocument& document,
                               const std::optional<std::string>& formID,
                               const CuratedFormSemanticsCatalog& catalogue)
{
    return documents::detail::scanWithCatalogue(document, formID, catalogue);
}

// Derives name and origin through the same helpers as makeField, so a widget gets the id its
// record has, provided the same page index is passed.
std::string stableID(const PdfWidget& widget, std::int64_t pageIndex)
{
    const Rect bounds = boundsOf(widget);
    return stableID(fieldNameOf(widget, bounds, pageIndex), bounds, pageIndex);
}

// On page 0, "Name" at x 72.4, y 700.6 gives "0_Name_72_701". Changing the format here changes the
// ids of records and index entries alike, but not ids already held elsewhere.
std::string stableID(std::string_view fieldName, const Rect& bounds, std::int64_t pageIndex)
{
    std::string id = std::to_string(pageIndex);
    id += '_';
    id += fieldName;
    id += '_';
    id += Text::formatDouble(bounds.x, 0);
    id += '_';
    id += Text::formatDouble(bounds.y, 0);
    return id;
}

// Judges by the widget annotations on the pages and does not consult the document's /AcroForm
// entry. With no pages the answer is false.
bool hasAcroForm(const PdfDocument& document)
{
    const int pages = document.pageCount();
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        const auto annotations =
            PdfAnnotation::readPage(document, pageIndex, PdfAppearanceCheck::skip);
        if (std::any_of(annotations.begin(), annotations.end(),
                        [](const PdfAnnotation& a) { return a.isWidget(); })) {
            return true;
        }
    }
    return false;
}

// The order of steps matters: the name may need the bounds, the id and display name need the name,
// and setKindAndValue needs the name for radio groups.
PDFFormField makeField(const PdfWidget& widget, std::int64_t pageIndex)
{
    PDFFormField field;
    field.bounds = boundsOf(widget);
    field.fieldName = fieldNameOf(widget, field.bounds, pageIndex);
    field.id = stableID(field.fieldName, field.bounds, pageIndex);
    field.pageIndex = pageIndex;
    field.displayName = displayNameOf(widget, field.fieldName, pageIndex);
    // Each mask is tested on its own, so flags of 4098 (4096 + 2) make a field multiline and
    // required but not read-only.
    const long long flags = widget.flags();
    field.isReadOnly = (flags & readOnlyBit) != 0;
    field.isRequired = (flags & requiredBit) != 0;
    field.isMultiline = (flags & multilineBit) != 0;
    field.maxLength = widget.maxLength.asInteger();
    if (widget.keystrokeScript) {
        // A keystroke script that reveals no date layout gives an empty string, not an error.
        field.dateLayout = BoxFit::scriptDateLayout(*widget.keystrokeScript).value_or("");
    }
    setKindAndValue(widget, field);
    return field;
}

} // namespace PDFFormScanner

namespace documents::detail {

// Unlike scanWithWidgets, never replaces the given form id with an identified one: it serves only
// to choose the template, and the enhancer is handed the document instead of an id.
std::vector<PDFFormField> scanWithCatalogue(const PdfDocument& document,
                                            const std::optional<std::string>& formID,
                                            const CuratedFormSemanticsCatalog& catalogue)
{
    auto fields = PDFFormScanner::collectFields(document);
    const auto curatedTemplate = PDFFormScanner::chooseTemplate(
        PDFFormScanner::templateKeys(fields, document), formID, catalogue);
    if (curatedTemplate) {
        fields = bindTemplate(std::move(fields), *curatedTemplate);
    }
    return PDFFormDisplayNameEnhancer::enhance(std::move(fields), document);
}

std::vector<PDFFormField> bindTemplate(std::vector<PDFFormField> fields,
                                       const CuratedFormSemanticTemplate& curatedTemplate)
{
    // Names compare under canonical equivalence, so both sides are indexed in NFC.
    struct Listing {
        std::size_t count = 0;
        const CuratedFormSemanticMapping* mapping = nullptr;
    };
    std::unordered_map<std::string, Listing> byName;
    for (const auto& mapping : curatedTemplate.mappings) {
        // The count starts at 0 for a new name. Two listed names that differ only in how an accent
        // is composed share one NFC key, reach a count of 2 and so bind nothing.
        Listing& listing = byName[Text::nfc(mapping.fieldName)];
        ++listing.count;
        // Points into the template's own list, which must stay unchanged until the fields are
        // bound.
        listing.mapping = &mapping;
    }
    const std::optional<std::string> formID = curatedTemplate.formID;
    for (auto& field : fields) {
        const auto found = byName.find(Text::nfc(field.fieldName));
        // The count concerns the template's listings, not the document: three widgets of one name
        // that is listed once are all bound.
        if (found == byName.end() || found->second.count != 1) {
            continue;
        }
        // Looked up by the NFC key, but the field's own spelling of the name is what is passed on.
        const auto mapping = CuratedFormSemanticsStore::sanitizedMapping(*found->second.mapping,
                                                                         field.fieldName, formID);
        field = field.withDisplayNameAndSemanticBinding(mapping.displayName, mapping.profileFieldID,
                                                        mapping.semanticKind);
    }
    return fields;
}

} // namespace documents::detail

} // namespace orvane
