#include "core/pdf/PdfWidget.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfWidgetFields.h"

#include <algorithm>

namespace orvane {

namespace {

using pdf::detail::WidgetKind;

PdfWidget widgetRecord(QPDFObjectHandle annotation, int pageIndex, int index,
                       PdfAppearanceCheck appearance)
{
    PdfWidget widget;
    widget.annotation = pdf::detail::annotationRecord(annotation, pageIndex, index, appearance);
    const auto chain = pdf::detail::fieldChain(annotation);
    widget.fieldName = pdf::detail::qualifiedFieldName(chain);
    widget.partialName = pdf::detail::ownPartialName(chain);
    widget.alternateName = pdf::detail::toPdfValue(pdf::detail::ownAlternateName(chain));
    widget.fieldFlags = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/Ff"));
    widget.maxLength = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/MaxLen"));
    widget.options = pdf::detail::toPdfValue(pdf::detail::inheritedFieldValue(chain, "/Opt"));
    const auto value = pdf::detail::inheritedFieldValue(chain, "/V");
    widget.value = pdf::detail::toPdfValue(value);
    widget.stringValue = pdf::detail::textValue(value);
    widget.appearanceState = pdf::detail::appearanceStateOf(annotation);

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
        widget.isButtonOn = pdf::detail::isButtonOn(annotation);
        widget.onStateName = pdf::detail::normalOnState(annotation);
        widget.buttonOption = pdf::detail::buttonOption(annotation);
        break;
    case WidgetKind::checkBox:
        widget.fieldType = PdfFieldType::button;
        widget.controlType = PdfWidgetControlType::checkBox;
        widget.isButtonOn = pdf::detail::isButtonOn(annotation);
        widget.onStateName = pdf::detail::normalOnState(annotation);
        widget.buttonOption = pdf::detail::buttonOption(annotation);
        break;
    case WidgetKind::unknown:
        break;
    }
    return widget;
}

void appendPage(const PdfDocument& document, int pageIndex, std::vector<PdfWidget>& out,
                PdfAppearanceCheck appearance)
{
    auto pageObject = pdf::detail::page(document, pageIndex);
    if (!pageObject) {
        return;
    }
    auto annots = pageObject->getKey("/Annots");
    if (!annots.isArray()) {
        return;
    }
    const int count = annots.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        auto annotation = annots.getArrayItem(i);
        if (annotation.isDictionary() &&
            pdf::detail::nameOf(annotation.getKey("/Subtype")) == "Widget") {
            out.push_back(widgetRecord(annotation, pageIndex, i, appearance));
        }
    }
}

} // namespace

long long PdfWidget::flags() const
{
    return fieldFlags.asInteger().value_or(0);
}

std::vector<PdfWidget> PdfWidget::readAll(const PdfDocument& document)
try {
    std::vector<PdfWidget> widgets;
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        appendPage(document, p, widgets, PdfAppearanceCheck::check);
    }
    return widgets;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

std::vector<PdfWidget> PdfWidget::readPage(const PdfDocument& document, int pageIndex,
                                           PdfAppearanceCheck appearance)
try {
    std::vector<PdfWidget> widgets;
    appendPage(document, pageIndex, widgets, appearance);
    return widgets;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

PdfValue PdfWidget::inheritedValue(const PdfDocument& document, std::string_view key) const
try {
    auto object = pdf::detail::annotationObject(document, annotation.pageIndex, annotation.index);
    if (!object) {
        return {};
    }
    return pdf::detail::toPdfValue(
        pdf::detail::inheritedFieldValue(*object, pdf::detail::pdfKey(key)));
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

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
