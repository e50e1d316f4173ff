#include "core/pdf/PdfWidget.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <algorithm>

namespace orvane {

namespace {

// Field chains deeper than this are treated as ending there; real forms nest a few levels.
constexpr int maxChainLength = 64;

constexpr long long radioFlag = 1LL << 15;
constexpr long long pushButtonFlag = 1LL << 16;

// The widget dictionary and its /Parent ancestors, a loop cut where it closes.
std::vector<QPDFObjectHandle> fieldChain(QPDFObjectHandle widget)
{
    std::vector<QPDFObjectHandle> chain;
    // Chains are short, so a list beats a set for finding the node that closes a loop.
    std::vector<QPDFObjGen> seen;
    QPDFObjectHandle node = widget;
    while (node.isDictionary() && static_cast<int>(chain.size()) < maxChainLength) {
        const QPDFObjGen id = node.getObjGen();
        if (id.isIndirect()) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                break;
            }
            seen.push_back(id);
        }
        chain.push_back(node);
        node = node.getKey("/Parent");
    }
    return chain;
}

QPDFObjectHandle inherited(const std::vector<QPDFObjectHandle>& chain, const std::string& key)
{
    for (auto node : chain) {
        auto value = node.getKey(key);
        if (!value.isNull()) {
            return value;
        }
    }
    return QPDFObjectHandle::newNull();
}

std::optional<std::string> qualifiedName(const std::vector<QPDFObjectHandle>& chain)
{
    std::optional<std::string> name;
    for (auto node : chain) {
        const auto partial = pdf::detail::textOf(node.getKey("/T"));
        if (!partial) {
            continue;
        }
        name = name ? *partial + "." + *name : *partial;
    }
    return name;
}

// /TU from the widget up to its terminal field (the first dictionary with a /T).
QPDFObjectHandle ownAlternateName(const std::vector<QPDFObjectHandle>& chain)
{
    for (auto node : chain) {
        auto tu = node.getKey("/TU");
        if (!tu.isNull()) {
            return tu;
        }
        if (node.hasKey("/T")) {
            break;
        }
    }
    return QPDFObjectHandle::newNull();
}

PdfFieldType fieldTypeOf(QPDFObjectHandle ft)
{
    const auto name = pdf::detail::nameOf(ft);
    if (!name) {
        return PdfFieldType::unknown;
    }
    if (*name == "Btn") {
        return PdfFieldType::button;
    }
    if (*name == "Tx") {
        return PdfFieldType::text;
    }
    if (*name == "Ch") {
        return PdfFieldType::choice;
    }
    if (*name == "Sig") {
        return PdfFieldType::signature;
    }
    return PdfFieldType::unknown;
}

std::optional<std::string> onStateOf(QPDFObjectHandle widget)
{
    auto normal = pdf::detail::keyOf(widget.getKey("/AP"), "/N");
    if (!normal.isDictionary()) {
        return std::nullopt;
    }
    // getKeys is ordered, so the choice among several on-states is stable.
    for (const auto& key : normal.getKeys()) {
        if (key != "/Off" && !normal.getKey(key).isNull()) {
            return key.substr(1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> stringValueOf(const PdfValue& value)
{
    switch (value.type) {
    case PdfValue::Type::string:
    case PdfValue::Type::name:
        return value.text;
    case PdfValue::Type::array:
        for (const auto& item : value.items) {
            if (item.type == PdfValue::Type::string) {
                return item.text;
            }
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

PdfWidget widgetRecord(QPDFObjectHandle annotation, int pageIndex, int index)
{
    PdfWidget widget;
    widget.annotation = pdf::detail::annotationRecord(annotation, pageIndex, index);
    const auto chain = fieldChain(annotation);
    widget.fieldName = qualifiedName(chain);
    widget.fieldType = fieldTypeOf(inherited(chain, "/FT"));
    widget.alternateName = pdf::detail::toPdfValue(ownAlternateName(chain));
    widget.fieldFlags = pdf::detail::toPdfValue(inherited(chain, "/Ff"));
    widget.maxLength = pdf::detail::toPdfValue(inherited(chain, "/MaxLen"));
    widget.options = pdf::detail::toPdfValue(inherited(chain, "/Opt"));
    widget.value = pdf::detail::toPdfValue(inherited(chain, "/V"));
    widget.appearanceState = pdf::detail::nameOf(annotation.getKey("/AS"));
    widget.onStateName = onStateOf(annotation);
    widget.stringValue = stringValueOf(widget.value);

    if (widget.fieldType == PdfFieldType::button) {
        const long long flags = widget.flags();
        if ((flags & pushButtonFlag) != 0) {
            widget.controlType = PdfWidgetControlType::pushButton;
        } else if ((flags & radioFlag) != 0) {
            widget.controlType = PdfWidgetControlType::radioButton;
        } else {
            widget.controlType = PdfWidgetControlType::checkBox;
        }
    }

    if (widget.appearanceState) {
        widget.isButtonOn = *widget.appearanceState != "Off";
    } else if (const auto v = widget.value.asName()) {
        widget.isButtonOn = *v != "Off" && (!widget.onStateName || *v == *widget.onStateName);
    }
    return widget;
}

void appendPage(const PdfDocument& document, int pageIndex, std::vector<PdfWidget>& out)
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
            out.push_back(widgetRecord(annotation, pageIndex, i));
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
        appendPage(document, p, widgets);
    }
    return widgets;
} catch (const std::exception&) {
    pdf::detail::rethrowAsPdfError();
}

std::vector<PdfWidget> PdfWidget::readPage(const PdfDocument& document, int pageIndex)
try {
    std::vector<PdfWidget> widgets;
    appendPage(document, pageIndex, widgets);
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
    return pdf::detail::toPdfValue(inherited(fieldChain(*object), pdf::detail::pdfKey(key)));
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
