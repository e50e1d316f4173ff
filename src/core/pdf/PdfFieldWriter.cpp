#include "core/pdf/PdfFieldWriter.h"

#include "core/common/Error.h"
#include "core/common/ListSelections.h"
#include "core/common/PdfText.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/fonts/PdfFontSharing.h"
#include "core/pdf/detail/widgets/PdfAppearanceBuilder.h"
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace orvane::PdfFieldWriter {

namespace {

using pdf::detail::sameObject;
using pdf::detail::SharedFieldReads;
using pdf::detail::WidgetKind;

// Objects seen once, by object number (direct objects, which have none, by identity).
class ObjectSet {
  public:
    // False when the object was already in the set.
    bool insert(QPDFObjectHandle object)
    {
        const QPDFObjGen id = object.getObjGen();
        if (id.isIndirect()) {
            return m_ids.insert(id).second;
        }
        for (auto& direct : m_directs) {
            if (direct.isSameObjectAs(object)) {
                return false;
            }
        }
        m_directs.push_back(object);
        return true;
    }

  private:
    std::set<QPDFObjGen> m_ids;
    std::vector<QPDFObjectHandle> m_directs;
};

std::optional<QPDFObjectHandle> widgetAt(QPDF& pdf, int pageIndex, int annotationIndex)
{
    if (pageIndex < 0 || annotationIndex < 0) {
        return std::nullopt;
    }
    const auto& pages = pdf.getAllPages();
    if (static_cast<std::size_t>(pageIndex) >= pages.size()) {
        return std::nullopt;
    }
    auto page = pages[static_cast<std::size_t>(pageIndex)];
    auto annots = page.getKey("/Annots");
    if (!annots.isArray() || annotationIndex >= annots.getArrayNItems()) {
        return std::nullopt;
    }
    auto annotation = annots.getArrayItem(annotationIndex);
    if (!annotation.isDictionary() || !annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
        return std::nullopt;
    }
    return annotation;
}

// The dictionary whose /V readers see for this widget: the nearest one of the chain up to the
// terminal field that has a /V, else the terminal field.
QPDFObjectHandle valueOwner(QPDFObjectHandle widget)
{
    auto field = pdf::detail::terminalField(widget);
    for (auto& node : pdf::detail::fieldChain(widget)) {
        if (node.hasKey("/V")) {
            return node;
        }
        if (sameObject(node, field)) {
            break;
        }
    }
    return field;
}

// The export value to store for a choice: the value itself when it is an export value, the
// export value of the option it labels, else the value as given (an editable combo box).
std::string choiceExportValue(QPDFObjectHandle widget, const std::string& value)
{
    const auto options =
        pdf::detail::choiceOptions(pdf::detail::inheritedFieldValue(widget, "/Opt"));
    for (const auto& option : options) {
        if (option.first == value) {
            return value;
        }
    }
    for (const auto& option : options) {
        if (option.second == value) {
            return option.first;
        }
    }
    return value;
}

bool isMultiSelectList(QPDFObjectHandle widget, WidgetKind kind)
{
    const long long flags = pdf::detail::fieldFlags(widget);
    return kind == WidgetKind::choice && (flags & pdf::detail::fieldFlag::multiSelect) != 0 &&
           (flags & pdf::detail::fieldFlag::combo) == 0;
}

// The strings of a list's /V: every string of an array, else its one text.
std::vector<std::string> currentSelections(QPDFObjectHandle value)
{
    std::vector<std::string> selections;
    if (value.isArray()) {
        for (auto& item : value.aitems()) {
            if (item.isString()) {
                selections.push_back(pdf::detail::stringText(item));
            }
        }
    } else if (auto text = pdf::detail::textValue(value)) {
        selections.push_back(*text);
    }
    return selections;
}

// A multi-select list takes every selection of the value: none removes /V, one is a string,
// several an array, and /I lists their positions so viewers highlight them all.
PdfFieldWriteResult writeSelections(QPDFObjectHandle widget, const std::string& value,
                                    ObjectSet& fieldsSeen,
                                    std::vector<QPDFObjectHandle>& fieldsToDraw)
{
    const auto options =
        pdf::detail::choiceOptions(pdf::detail::inheritedFieldValue(widget, "/Opt"));
    std::vector<std::string> optionTexts;
    for (const auto& [exportValue, label] : options) {
        optionTexts.push_back(exportValue);
        optionTexts.push_back(label);
    }
    std::vector<std::string> stored;
    for (const auto& selection : ListSelections::split(value, optionTexts)) {
        stored.push_back(choiceExportValue(widget, selection));
    }
    if (currentSelections(pdf::detail::inheritedFieldValue(widget, "/V")) == stored) {
        return PdfFieldWriteResult::unchanged;
    }
    auto owner = valueOwner(widget);
    if (stored.empty()) {
        owner.removeKey("/V");
    } else if (stored.size() == 1) {
        owner.replaceKey("/V", pdf::detail::newTextString(stored.front()));
    } else {
        auto array = QPDFObjectHandle::newArray();
        for (const auto& selection : stored) {
            array.appendItem(pdf::detail::newTextString(selection));
        }
        owner.replaceKey("/V", array);
    }
    std::vector<long long> indices;
    for (const auto& selection : stored) {
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const auto& o) { return o.first == selection; });
        if (found == options.end()) {
            indices.clear();
            break;
        }
        indices.push_back(found - options.begin());
    }
    std::sort(indices.begin(), indices.end());
    if (indices.empty()) {
        owner.removeKey("/I");
    } else {
        auto array = QPDFObjectHandle::newArray();
        for (const long long index : indices) {
            array.appendItem(QPDFObjectHandle::newInteger(index));
        }
        owner.replaceKey("/I", array);
    }
    auto field = pdf::detail::terminalField(widget);
    if (fieldsSeen.insert(field)) {
        fieldsToDraw.push_back(field);
    }
    return PdfFieldWriteResult::written;
}

PdfFieldWriteResult writeTextOrChoice(QPDFObjectHandle widget, WidgetKind kind,
                                      const std::string& value, ObjectSet& fieldsSeen,
                                      std::vector<QPDFObjectHandle>& fieldsToDraw)
{
    if (isMultiSelectList(widget, kind)) {
        return writeSelections(widget, value, fieldsSeen, fieldsToDraw);
    }
    const std::string stored =
        kind == WidgetKind::choice ? choiceExportValue(widget, value) : value;
    const auto current = pdf::detail::inheritedFieldValue(widget, "/V");
    const auto currentText = pdf::detail::textValue(current);
    if (currentText ? *currentText == stored : stored.empty()) {
        return PdfFieldWriteResult::unchanged;
    }
    auto owner = valueOwner(widget);
    owner.replaceKey("/V", pdf::detail::newTextString(stored));
    if (kind == WidgetKind::choice && owner.hasKey("/I")) {
        // Selected indices must agree with /V, or viewers show the old selection.
        const auto options =
            pdf::detail::choiceOptions(pdf::detail::inheritedFieldValue(widget, "/Opt"));
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const auto& o) { return o.first == stored; });
        if (found == options.end()) {
            owner.removeKey("/I");
        } else {
            auto indices = QPDFObjectHandle::newArray();
            indices.appendItem(QPDFObjectHandle::newInteger(found - options.begin()));
            owner.replaceKey("/I", indices);
        }
    }
    auto field = pdf::detail::terminalField(widget);
    if (fieldsSeen.insert(field)) {
        fieldsToDraw.push_back(field);
    }
    return PdfFieldWriteResult::written;
}

// Adds generated streams for the states the widget lacks, keeping the ones it has.
void ensureButtonStates(QPDF& pdf, QPDFObjectHandle widget, const std::string& onState,
                        SharedFieldReads& reads)
{
    // A button that names no on-state of its own only needs its off state.
    const bool hasOn = onState.empty() || pdf::detail::hasNormalAppearanceState(widget, onState);
    const bool hasOff = pdf::detail::hasNormalAppearanceState(widget, "Off");
    if (hasOn && hasOff) {
        return;
    }
    const auto look = pdf::detail::buttonAppearanceFor(pdf, widget, reads);
    if (!look) {
        return;
    }
    auto ap = widget.getKey("/AP");
    if (!ap.isDictionary()) {
        ap = QPDFObjectHandle::newDictionary();
        widget.replaceKey("/AP", ap);
    }
    auto normal = ap.getKey("/N");
    if (!normal.isDictionary() || normal.isStream()) {
        normal = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", normal);
    }
    if (!hasOn) {
        normal.replaceKey("/" + onState, pdf::detail::makeButtonStream(pdf, *look, true));
    }
    if (!hasOff) {
        normal.replaceKey("/Off", pdf::detail::makeButtonStream(pdf, *look, false));
    }
    // Down appearances of the old states would show a state the button no longer has.
    ap.removeKey("/D");
}

// "Yes", or the button's own name as files give it: its on-state (as text, or its own bytes) or
// its /Opt entry.
bool turnsOn(QPDFObjectHandle widget, const std::string& value)
{
    if (value == onValue) {
        return true;
    }
    if (value == offValue) {
        return false;
    }
    const std::string state = pdf::detail::buttonOnState(widget);
    return value == state || value == PdfText::nameText(state) ||
           value == pdf::detail::buttonOption(widget);
}

PdfFieldWriteResult writeButton(QPDF& pdf, QPDFObjectHandle widget, WidgetKind kind, bool on,
                                SharedFieldReads& reads)
{
    auto field = pdf::detail::terminalField(widget);
    const std::string onState = pdf::detail::buttonOnState(widget);
    if (pdf::detail::isButtonOn(widget) == on) {
        return PdfFieldWriteResult::unchanged;
    }

    valueOwner(widget).replaceKey("/V", QPDFObjectHandle::newName(on ? "/" + onState : "/Off"));
    auto widgets = pdf::detail::widgetsOfField(field);
    if (std::none_of(widgets.begin(), widgets.end(),
                     [&](const auto& w) { return sameObject(w, widget); })) {
        widgets.push_back(widget);
    }
    // Check boxes sharing an on-state are one value; radio buttons are only when the field asks.
    const bool inUnison =
        kind == WidgetKind::checkBox ||
        (pdf::detail::fieldFlags(widget) & pdf::detail::fieldFlag::radiosInUnison) != 0;
    for (auto& w : widgets) {
        const bool isTarget = sameObject(w, widget);
        const std::string wState = isTarget ? onState : pdf::detail::onStateOf(w).value_or("");
        const bool wOn = on && (isTarget || (inUnison && wState == onState));
        w.replaceKey("/AS", QPDFObjectHandle::newName(wOn ? "/" + wState : "/Off"));
        // Every button of the group shows its new state, the ones switched off as well.
        ensureButtonStates(pdf, w, wState, reads);
    }
    return PdfFieldWriteResult::written;
}

// Where each widget is listed first, found in one pass over the pages: looking each widget up
// among all annotations made reporting on a page of 20,000 widgets quadratic.
class WidgetAddresses {
  public:
    explicit WidgetAddresses(QPDF& pdf) : m_pdf(pdf) {}

    std::optional<PdfWidgetAddress> of(QPDFObjectHandle widget)
    {
        if (!m_isIndexed) {
            index();
        }
        if (widget.isIndirect()) {
            const auto found = m_indirect.find(widget.getObjGen());
            if (found != m_indirect.end()) {
                return found->second;
            }
            return std::nullopt;
        }
        for (const auto& [direct, address] : m_direct) {
            if (direct.isSameObjectAs(widget)) {
                return address;
            }
        }
        return std::nullopt;
    }

  private:
    void index()
    {
        m_isIndexed = true;
        std::vector<QPDFObjectHandle> pages = m_pdf.getAllPages();
        for (std::size_t p = 0; p < pages.size(); ++p) {
            auto annots = pages[p].getKey("/Annots");
            if (!annots.isArray()) {
                continue;
            }
            const int count = annots.getArrayNItems();
            for (int a = 0; a < count; ++a) {
                auto annotation = annots.getArrayItem(a);
                const PdfWidgetAddress address{static_cast<int>(p), a};
                if (annotation.isIndirect()) {
                    m_indirect.emplace(annotation.getObjGen(), address);
                } else if (annotation.isDictionary()) {
                    m_direct.emplace_back(annotation, address);
                }
            }
        }
    }

    QPDF& m_pdf;
    bool m_isIndexed = false;
    std::map<QPDFObjGen, PdfWidgetAddress> m_indirect;
    std::vector<std::pair<QPDFObjectHandle, PdfWidgetAddress>> m_direct;
};

// The drawings this writer put into the document, whose fonts later drawings share, and the forms
// from the file that it drew before it was opened, already looked at for sharing their fonts:
// each is drawn again at most once. Write access keeps them, as they name objects.
struct DrawnFonts final : pdf::detail::PdfDocumentState {
    std::vector<pdf::detail::DrawnAppearanceSet> sets;
    std::set<QPDFObjGen> earlierFormsSeen;
};

// After a save and reopen, the file holds this layer's subsets from before, which the document's
// sets no longer know, so a face drawn again would get a second subset. The earlier forms that
// use a face just drawn are drawn again from their fields and take part in the sharing, each only
// if it shows exactly what it showed: the same faces (same installed files) and the same text at
// the same places. Any other form, and every font another program wrote, stays as it is.
void adoptEarlierDrawings(QPDF& pdf, std::vector<pdf::detail::DrawnAppearanceSet>& sets,
                          std::set<QPDFObjGen>& seen, SharedFieldReads& reads)
{
    std::set<std::string> drawnFaces;
    for (const auto& use : sets.back().fonts) {
        drawnFaces.insert(pdf::detail::faceIdentity(*use.face));
    }
    ObjectSet known;
    for (const auto& set : sets) {
        for (const auto& entry : set.widgetForms) {
            known.insert(entry.second);
        }
    }
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> earlier;
    for (auto page : pdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto& widget : annots.aitems()) {
            if (!widget.isDictionary() || !widget.getKey("/Subtype").isNameAndEquals("/Widget")) {
                continue;
            }
            const WidgetKind kind = pdf::detail::widgetKind(widget);
            auto normal = pdf::detail::keyOf(widget.getKey("/AP"), "/N");
            if ((kind != WidgetKind::text && kind != WidgetKind::choice) || !normal.isStream() ||
                seen.contains(normal.getObjGen()) || !known.insert(normal)) {
                continue;
            }
            const auto faces = pdf::detail::ownFaceIdentities(normal);
            if (faces && std::any_of(faces->begin(), faces->end(), [&](const std::string& face) {
                    return drawnFaces.contains(face);
                })) {
                earlier.emplace_back(widget, normal);
                seen.insert(normal.getObjGen());
            }
        }
    }
    // A form that draws differently now is left out, and the rest drawn once more so that the
    // shared subset holds none of its glyphs.
    for (int pass = 0; pass < 2 && !earlier.empty(); ++pass) {
        pdf::detail::AppearanceBatch batch;
        std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> drawn;
        for (const auto& entry : earlier) {
            if (const auto appearance = pdf::detail::textAppearanceFor(pdf, entry.first, reads)) {
                batch.addText(*appearance);
                drawn.push_back(entry);
            }
        }
        if (drawn.empty()) {
            return;
        }
        const auto forms = batch.finish(pdf);
        std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> same;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (pdf::detail::drawsTheSame(drawn[i].second, forms[i])) {
                same.push_back(drawn[i]);
            }
        }
        if (same.size() == drawn.size()) {
            pdf::detail::DrawnAppearanceSet set{batch.drawing().resources(),
                                                {},
                                                batch.drawing().fontUses(),
                                                batch.drawing().embeddedFonts()};
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                drawn[i].first.getKey("/AP").replaceKey("/N", forms[i]);
                set.widgetForms.emplace_back(drawn[i].first, forms[i]);
            }
            pdf::detail::shareFonts(pdf, sets, std::move(set));
            return;
        }
        earlier = std::move(same);
    }
}

struct DrawnAppearances {
    std::u32string undrawable;
    std::vector<PdfDrawingProblem> problems;
};

// Returns what the drawing could not show. Left to flattening, the widgets that would be drawn
// lose their appearances instead.
DrawnAppearances drawTextAppearances(QPDF& pdf, std::vector<pdf::detail::DrawnAppearanceSet>& sets,
                                     std::set<QPDFObjGen>& earlierFormsSeen,
                                     const std::vector<QPDFObjectHandle>& fields,
                                     const std::vector<QPDFObjectHandle>& writtenWidgets,
                                     SharedFieldReads& reads,
                                     PdfAppearances appearances = PdfAppearances::drawn)
{
    const bool draw = appearances == PdfAppearances::drawn;
    std::vector<QPDFObjectHandle> targets;
    ObjectSet seen;
    pdf::detail::AppearanceBatch batch;
    auto add = [&](QPDFObjectHandle widget) {
        if (!seen.insert(widget)) {
            return;
        }
        if (!draw) {
            // Flattening draws the appearance later; only whether there will be one matters.
            if (pdf::detail::hasTextAppearance(widget)) {
                targets.push_back(widget);
            }
            return;
        }
        if (const auto appearance = pdf::detail::textAppearanceFor(pdf, widget, reads)) {
            batch.addText(*appearance);
            targets.push_back(widget);
        }
    };
    for (const auto& field : fields) {
        for (const auto& widget : pdf::detail::widgetsOfField(field)) {
            add(widget);
        }
    }
    // A widget its field does not list as a kid still shows the field's value.
    for (const auto& widget : writtenWidgets) {
        add(widget);
    }
    if (!draw) {
        for (auto& widget : targets) {
            widget.removeKey("/AP");
        }
        return {};
    }
    if (targets.empty()) {
        return {};
    }
    const auto forms = batch.finish(pdf);
    DrawnAppearances drawn{batch.undrawableCharacters(), {}};
    pdf::detail::DrawnAppearanceSet set{batch.drawing().resources(),
                                        {},
                                        batch.drawing().fontUses(),
                                        batch.drawing().embeddedFonts()};
    WidgetAddresses addresses(pdf);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", forms[i]);
        targets[i].replaceKey("/AP", ap);
        set.widgetForms.emplace_back(targets[i], forms[i]);
        auto outcome = batch.outcome(i);
        if (outcome.isWhole()) {
            continue;
        }
        if (const auto address = addresses.of(targets[i])) {
            drawn.problems.push_back({address->pageIndex, address->annotationIndex,
                                      std::move(outcome.undrawable), outcome.isCutOff});
        }
    }
    // Fields written one at a time share one subset per face, as if written at once.
    pdf::detail::shareFonts(pdf, sets, std::move(set));
    adoptEarlierDrawings(pdf, sets, earlierFormsSeen, reads);
    return drawn;
}

bool needsAppearances(QPDF& pdf)
{
    auto flag = pdf::detail::keyOf(pdf.getRoot().getKey("/AcroForm"), "/NeedAppearances");
    return flag.isBool() && flag.getBoolValue();
}

// With /NeedAppearances set, viewers draw every field themselves (poppler drops characters its
// fallback font lacks) and the appearances in the file may be stale. Once a value is written,
// every widget gets an appearance drawn here and the flag goes, so all viewers agree.
std::vector<QPDFObjectHandle> takeOverAppearances(QPDF& pdf, SharedFieldReads& reads)
{
    std::vector<QPDFObjectHandle> textWidgets;
    for (auto page : pdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto& annotation : annots.aitems()) {
            if (!annotation.isDictionary() ||
                !annotation.getKey("/Subtype").isNameAndEquals("/Widget")) {
                continue;
            }
            const WidgetKind kind = pdf::detail::widgetKind(annotation);
            if (kind == WidgetKind::text || kind == WidgetKind::choice) {
                textWidgets.push_back(annotation);
            } else if (kind == WidgetKind::checkBox || kind == WidgetKind::radioButton) {
                ensureButtonStates(pdf, annotation, pdf::detail::buttonOnState(annotation), reads);
            }
        }
    }
    pdf.getRoot().getKey("/AcroForm").removeKey("/NeedAppearances");
    return textWidgets;
}

} // namespace

PdfFieldWriteResults writeValues(PdfDocument& document, std::span<const PdfWidgetValue> values,
                                 PdfAppearances appearances)
{
    QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(document);
    PdfFieldWriteResults results;
    results.reserve(values.size());
    try {
        SharedFieldReads reads;
        ObjectSet fieldsSeen;
        std::vector<QPDFObjectHandle> fieldsToDraw;
        std::vector<QPDFObjectHandle> textWidgets;
        for (const auto& request : values) {
            const auto widget = widgetAt(pdf, request.pageIndex, request.annotationIndex);
            if (!widget) {
                results.push_back(PdfFieldWriteResult::notFound);
                continue;
            }
            const WidgetKind kind = pdf::detail::widgetKind(*widget);
            switch (kind) {
            case WidgetKind::text:
            case WidgetKind::choice: {
                const auto result =
                    writeTextOrChoice(*widget, kind, request.value, fieldsSeen, fieldsToDraw);
                if (result == PdfFieldWriteResult::written) {
                    textWidgets.push_back(*widget);
                }
                results.push_back(result);
                break;
            }
            case WidgetKind::checkBox:
            case WidgetKind::radioButton:
                results.push_back(
                    writeButton(pdf, *widget, kind, turnsOn(*widget, request.value), reads));
                break;
            case WidgetKind::pushButton:
            case WidgetKind::signature:
            case WidgetKind::unknown:
                results.push_back(PdfFieldWriteResult::notWritable);
                break;
            }
        }
        const bool wroteAny = std::find(results.begin(), results.end(),
                                        PdfFieldWriteResult::written) != results.end();
        if (wroteAny) {
            // A reader that prefers XFA would show the old XFA data instead of the new values.
            auto acroForm = pdf.getRoot().getKey("/AcroForm");
            if (acroForm.isDictionary() && acroForm.hasKey("/XFA")) {
                acroForm.removeKey("/XFA");
            }
        }
        if (wroteAny && needsAppearances(pdf)) {
            const auto all = takeOverAppearances(pdf, reads);
            textWidgets.insert(textWidgets.end(), all.begin(), all.end());
        }
        auto& fonts = pdf::detail::PdfDocumentAccess::state<DrawnFonts>(document);
        auto drawn = drawTextAppearances(pdf, fonts.sets, fonts.earlierFormsSeen, fieldsToDraw,
                                         textWidgets, reads, appearances);
        results.undrawableCharacters = std::move(drawn.undrawable);
        results.drawingProblems = std::move(drawn.problems);
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
    return results;
}

PdfFieldWriteResult writeValue(PdfDocument& document, const PdfWidgetValue& value)
{
    return writeValues(document, std::span<const PdfWidgetValue>(&value, 1)).front();
}

std::vector<bool> redrawAppearances(PdfDocument& document,
                                    std::span<const PdfWidgetAddress> widgets)
{
    QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(document);
    std::vector<bool> results(widgets.size(), false);
    try {
        SharedFieldReads reads;
        std::vector<QPDFObjectHandle> textWidgets;
        std::vector<std::size_t> textSlots;
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const auto widget = widgetAt(pdf, widgets[i].pageIndex, widgets[i].annotationIndex);
            if (!widget) {
                continue;
            }
            switch (pdf::detail::widgetKind(*widget)) {
            case WidgetKind::text:
            case WidgetKind::choice:
                textWidgets.push_back(*widget);
                textSlots.push_back(i);
                break;
            case WidgetKind::checkBox:
            case WidgetKind::radioButton:
                ensureButtonStates(pdf, *widget, pdf::detail::buttonOnState(*widget), reads);
                results[i] = pdf::detail::hasAppearanceStream(*widget);
                break;
            case WidgetKind::pushButton:
            case WidgetKind::signature:
            case WidgetKind::unknown:
                break;
            }
        }
        for (std::size_t j = 0; j < textWidgets.size(); ++j) {
            // A widget without a usable box gets no appearance and keeps none.
            if (pdf::detail::textAppearanceFor(pdf, textWidgets[j], reads)) {
                results[textSlots[j]] = true;
            }
        }
        auto& fonts = pdf::detail::PdfDocumentAccess::state<DrawnFonts>(document);
        drawTextAppearances(pdf, fonts.sets, fonts.earlierFormsSeen, {}, textWidgets, reads);
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
    return results;
}

bool setWidgetRect(PdfDocument& document, PdfWidgetAddress widget, double x, double y, double width,
                   double height)
{
    QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(document);
    try {
        auto annotation = widgetAt(pdf, widget.pageIndex, widget.annotationIndex);
        if (!annotation) {
            return false;
        }
        annotation->replaceKey("/Rect",
                               QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                   QPDFObjectHandle::newReal(x, 4), QPDFObjectHandle::newReal(y, 4),
                                   QPDFObjectHandle::newReal(x + width, 4),
                                   QPDFObjectHandle::newReal(y + height, 4)}));
        return true;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

bool removeWidgetEntry(PdfDocument& document, PdfWidgetAddress widget, std::string_view key)
{
    QPDF& pdf = pdf::detail::PdfDocumentAccess::mutableQpdf(document);
    try {
        auto annotation = widgetAt(pdf, widget.pageIndex, widget.annotationIndex);
        if (!annotation) {
            return false;
        }
        annotation->removeKey(key.starts_with('/') ? std::string(key) : "/" + std::string(key));
        return true;
    } catch (const std::exception&) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotSerialize);
    }
}

} // namespace orvane::PdfFieldWriter
