/*
 * Reads form field and widget dictionaries of a PDF into plain values: kind, flags, names, button
 * states, choice options, colours, borders and text style. Most lookups start from fieldChain,
 * which lists a widget and its ancestors, nearest first, and the nearest entry found wins; text
 * style then falls back to the interactive form dictionary. Button functions also depend on the
 * order widgetsOfField gives, because a widget's position can serve as its state name and picks
 * its option. SharedFieldReads keeps parsed results by object number, so widgets that inherit the
 * same entry parse it once. Nothing here writes to the document.
 */
#include "core/pdf/detail/widgets/PdfWidgetFields.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <set>

namespace orvane::pdf::detail {

namespace {

// Splits at white space and also before each slash, so "0 g/Helv 12 Tf" gives 0, g, /Helv, 12, Tf.
// The results are views into the given text, which must outlive them.
std::vector<std::string_view> tokens(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
    };
    while (i < text.size()) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        // Starting one past i keeps a leading slash in its own token and guarantees progress on
        // every pass.
        std::size_t j = i + 1;
        while (j < text.size() && !isSpace(text[j]) && text[j] != '/') {
            ++j;
        }
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Takes 1, 3 or 4 components, each clamped to 0..1. Any other count, or a value that is not an
// array, gives a colour without components, which widgetLook takes to mean that there is no
// border.
PdfColor colorOfArray(QPDFObjectHandle array)
{
    PdfColor color;
    if (!array.isArray()) {
        return color;
    }
    const int n = array.getArrayNItems();
    if (n != 1 && n != 3 && n != 4) {
        return color;
    }
    for (int i = 0; i < n; ++i) {
        auto item = array.getArrayItem(i);
        if (!item.isNumber()) {
            // A fresh colour is returned because the local one may already hold some components; a
            // half-read colour must not pass for a shorter valid one.
            return {};
        }
        color.components.push_back(clamp01(item.getNumericValue()));
    }
    return color;
}

} // namespace

// One component is gray, three are RGB and four are CMYK. For CMYK each channel is (1 - ink) * (1
// - black): 0, 1, 1, 0.5 gives 0.5, 0, 0. An empty colour comes out as black, so a caller for whom
// empty means "draw nothing" has to test for that first.
std::vector<double> PdfColor::rgb() const
{
    if (components.size() == 1) {
        return {components[0], components[0], components[0]};
    }
    if (components.size() == 3) {
        return components;
    }
    if (components.size() == 4) {
        const double k = components[3];
        return {(1 - components[0]) * (1 - k), (1 - components[1]) * (1 - k),
                (1 - components[2]) * (1 - k)};
    }
    return {0, 0, 0};
}

// Walks the string as operands followed by an operator, and acts only on Tf, g, rg and k. A later
// valid operator replaces what an earlier one set; one with too few or unreadable operands leaves
// the result as it was.
DefaultAppearance parseDefaultAppearance(std::string_view da)
{
    DefaultAppearance result;
    std::vector<std::string_view> operands;
    for (const auto token : tokens(da)) {
        if (token == "Tf" && operands.size() >= 2) {
            // Operands are counted from the end, so surplus ones in front do no harm: for "/Helv
            // 12 Tf" the name is second to last and the size last. A negative size becomes 0.
            const auto name = operands[operands.size() - 2];
            const auto size = parseNumber(operands.back());
            if (!name.empty() && name.front() == '/' && size) {
                result.fontName = std::string(name.substr(1));
                result.fontSize = std::max(0.0, *size);
            }
        } else if ((token == "g" && operands.size() >= 1) ||
                   (token == "rg" && operands.size() >= 3) ||
                   (token == "k" && operands.size() >= 4)) {
            // The last n operands are the components: "1 0 0 rg" reads three of them, starting at
            // operands.size() - 3. The condition above ensures that there are enough, so the
            // subtraction cannot wrap.
            const std::size_t n = token == "g" ? 1 : token == "rg" ? 3 : 4;
            PdfColor color;
            for (std::size_t i = operands.size() - n; i < operands.size(); ++i) {
                const auto v = parseNumber(operands[i]);
                if (!v) {
                    // Clearing the components makes the isEmpty test below fail, which keeps the
                    // colour set earlier.
                    color.components.clear();
                    break;
                }
                color.components.push_back(clamp01(*v));
            }
            if (!color.isEmpty()) {
                result.color = color;
            }
        }
        // Whatever is neither a name nor a number counts as an operator, including ones not
        // handled here. It clears the operands so that they cannot leak into the next operator.
        const bool isOperator =
            !token.empty() && token.front() != '/' && !parseNumber(token).has_value();
        if (isOperator) {
            operands.clear();
        } else {
            operands.push_back(token);
        }
    }
    return result;
}

// The widget comes first and its topmost ancestor last. A damaged file can have /Parent links that
// form a loop: the set of object numbers stops it at the first repeat, and maxFieldDepth bounds
// the walk even through direct dictionaries, which have no number to remember.
std::vector<QPDFObjectHandle> fieldChain(QPDFObjectHandle widget)
{
    std::vector<QPDFObjectHandle> chain;
    std::set<QPDFObjGen> seen;
    QPDFObjectHandle node = widget;
    while (node.isDictionary() && chain.size() < maxFieldDepth) {
        const QPDFObjGen id = node.getObjGen();
        if (id.isIndirect() && !seen.insert(id).second) {
            break;
        }
        chain.push_back(node);
        node = node.getKey("/Parent");
    }
    return chain;
}

QPDFObjectHandle inheritedFieldValue(QPDFObjectHandle widget, const std::string& key)
{
    return inheritedFieldValue(fieldChain(widget), key);
}

// The nearest node that has the key decides, whatever the type of its value; callers check the
// type themselves. A null object means that no node has it.
QPDFObjectHandle inheritedFieldValue(const std::vector<QPDFObjectHandle>& chain,
                                     const std::string& key)
{
    for (auto node : chain) {
        if (node.hasKey(key)) {
            return node.getKey(key);
        }
    }
    return QPDFObjectHandle::newNull();
}

// Gives the name of the nearest node with a readable /T, so a widget without its own name gets
// that of the field it belongs to.
std::optional<std::string> ownPartialName(const std::vector<QPDFObjectHandle>& chain)
{
    for (auto node : chain) {
        if (auto partial = textOf(node.getKey("/T"))) {
            return partial;
        }
    }
    return std::nullopt;
}

std::optional<std::string> qualifiedFieldName(const std::vector<QPDFObjectHandle>& chain)
{
    // Joined once from the top: joining from the widget up copies the whole name at each level.
    std::vector<std::string> partials;
    for (auto node : chain) {
        if (auto partial = textOf(node.getKey("/T"))) {
            partials.push_back(std::move(*partial));
        }
    }
    if (partials.empty()) {
        return std::nullopt;
    }
    // The chain runs upward, so the last partial name is the topmost: partials of "city",
    // "address" and "form" give "form.address.city". Nodes without a readable /T add neither a
    // name nor a dot.
    std::string name = std::move(partials.back());
    for (auto partial = std::next(partials.rbegin()); partial != partials.rend(); ++partial) {
        name += ".";
        name += *partial;
    }
    return name;
}

// The search ends at the first node with a /T, after looking at that node's own /TU. A group
// further up describes several fields, so its text is not taken for this one.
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

// A /T on the widget means that field and widget are merged in one dictionary. Otherwise the
// parent is the field, and a widget without a parent stands for itself.
QPDFObjectHandle terminalField(QPDFObjectHandle widget)
{
    if (widget.hasKey("/T")) {
        return widget;
    }
    auto parent = widget.getKey("/Parent");
    return parent.isDictionary() ? parent : widget;
}

namespace {

// Some writers link a field's widgets only upward, by /Parent, and give the field no /Kids; the
// pages' widgets pointing at it are then its widgets, in page and /Annots order.
std::vector<QPDFObjectHandle> widgetsNamingParent(QPDFObjectHandle field)
{
    std::vector<QPDFObjectHandle> widgets;
    // Matching goes by object identity across the document's pages, so a direct field, which no
    // /Parent reference can point at, has no widgets to find.
    QPDF* pdf = field.isIndirect() ? field.getOwningQPDF() : nullptr;
    if (pdf == nullptr) {
        return widgets;
    }
    for (auto page : pdf->getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        for (auto& annotation : annots.aitems()) {
            // An annotation with its own /T is a field in its own right, not a further widget of
            // this one. The none_of test keeps an annotation listed twice from counting twice,
            // which would shift the positions buttonOnState and buttonOption rely on.
            if (annotation.isDictionary() && !annotation.hasKey("/T") &&
                annotation.getKey("/Subtype").isNameAndEquals("/Widget") &&
                sameObject(annotation.getKey("/Parent"), field) &&
                std::none_of(widgets.begin(), widgets.end(),
                             [&](const auto& w) { return sameObject(w, annotation); })) {
                widgets.push_back(annotation);
            }
        }
    }
    return widgets;
}

} // namespace

// A field merged with its widget gives just itself. Otherwise /Kids sets the order, without the
// kids that have a /T, which are child fields. The walk over all pages happens only when /Kids is
// not an array; an empty array gives an empty result.
std::vector<QPDFObjectHandle> widgetsOfField(QPDFObjectHandle field)
{
    std::vector<QPDFObjectHandle> widgets;
    if (field.getKey("/Subtype").isNameAndEquals("/Widget")) {
        widgets.push_back(field);
        return widgets;
    }
    auto kids = field.getKey("/Kids");
    if (!kids.isArray()) {
        return widgetsNamingParent(field);
    }
    for (auto& kid : kids.aitems()) {
        if (kid.isDictionary() && !kid.hasKey("/T") &&
            kid.getKey("/Subtype").isNameAndEquals("/Widget")) {
            widgets.push_back(kid);
        }
    }
    return widgets;
}

namespace {

// A missing or non-integer /Ff counts as 0, meaning no flag is set.
long long fieldFlags(const std::vector<QPDFObjectHandle>& chain)
{
    return toPdfValue(inheritedFieldValue(chain, "/Ff")).asInteger().value_or(0);
}

} // namespace

long long fieldFlags(QPDFObjectHandle widget)
{
    return fieldFlags(fieldChain(widget));
}

WidgetKind widgetKind(QPDFObjectHandle widget)
{
    return widgetKind(fieldChain(widget));
}

// The push button flag is tested before the radio flag, so a button with both is a push button,
// and one with neither is a check box. A missing /FT or one of another type gives unknown.
WidgetKind widgetKind(const std::vector<QPDFObjectHandle>& chain)
{
    auto type = inheritedFieldValue(chain, "/FT");
    if (!type.isName()) {
        return WidgetKind::unknown;
    }
    const std::string name = type.getName();
    const long long flags = fieldFlags(chain);
    if (name == "/Tx") {
        return WidgetKind::text;
    }
    if (name == "/Ch") {
        return WidgetKind::choice;
    }
    if (name == "/Sig") {
        return WidgetKind::signature;
    }
    if (name == "/Btn") {
        if ((flags & fieldFlag::pushButton) != 0) {
            return WidgetKind::pushButton;
        }
        if ((flags & fieldFlag::radio) != 0) {
            return WidgetKind::radioButton;
        }
        return WidgetKind::checkBox;
    }
    return WidgetKind::unknown;
}

// A name loses its slash, so /Yes gives "Yes". Of an array only the first string is returned, so a
// choice value with several selections is reduced to one here.
std::optional<std::string> textValue(QPDFObjectHandle value)
{
    if (value.isString()) {
        return stringText(value);
    }
    if (value.isName()) {
        return value.getName().substr(1);
    }
    if (value.isArray()) {
        for (auto& item : value.aitems()) {
            if (item.isString()) {
                return stringText(item);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> normalOnState(QPDFObjectHandle widget)
{
    auto normal = keyOf(widget.getKey("/AP"), "/N");
    // A stream under /N is a single appearance without states, so it has no on-state to name.
    if (normal.isDictionary() && !normal.isStream()) {
        // The map is ordered, so the choice among several on-states is stable. No state's stream
        // is read: a reference names a state whatever it points to, as in other readers, and
        // reading every check box's stream here was a seventh of a form's scan.
        for (auto& [key, value] : normal.getDictAsMap()) {
            if (key != "/Off" && !value.isDirectNull()) {
                return key.substr(1);
            }
        }
    }
    return std::nullopt;
}

// The states of the appearance dictionary come first because they are there even while the button
// is off; /AS names the on-state only while it is on.
std::optional<std::string> onStateOf(QPDFObjectHandle widget)
{
    if (auto state = normalOnState(widget)) {
        return state;
    }
    auto state = appearanceStateOf(widget);
    if (state && *state != "Off") {
        return state;
    }
    return std::nullopt;
}

// Unlike onStateOf this gives a name in every case, so it also suits a button that has no
// appearance yet. A check box falls back to its field's value and then to "Yes".
std::string buttonOnState(QPDFObjectHandle widget)
{
    if (auto state = onStateOf(widget)) {
        return *state;
    }
    const auto chain = fieldChain(widget);
    if (widgetKind(chain) == WidgetKind::checkBox) {
        auto value = inheritedFieldValue(chain, "/V");
        if (value.isName() && value.getName() != "/Off") {
            return value.getName().substr(1);
        }
        return "Yes";
    }
    // Buttons of a group need distinct states, so the position among the field's widgets serves as
    // the name: the third one gets "2". "Yes" remains for a widget its field does not list.
    const auto kids = widgetsOfField(terminalField(widget));
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (sameObject(kids[i], widget)) {
            return std::to_string(i);
        }
    }
    return "Yes";
}

// /Opt runs parallel to the field's widgets, so the widget's position selects the entry. A list
// shorter than the widgets, or an entry that is not a string, gives nullopt.
std::optional<std::string> buttonOption(QPDFObjectHandle widget)
{
    auto options = inheritedFieldValue(widget, "/Opt");
    if (!options.isArray()) {
        return std::nullopt;
    }
    const auto kids = widgetsOfField(terminalField(widget));
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (sameObject(kids[i], widget)) {
            auto option = static_cast<int>(i) < options.getArrayNItems()
                              ? options.getArrayItem(static_cast<int>(i))
                              : QPDFObjectHandle::newNull();
            if (option.isString()) {
                return stringText(option);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// /AS decides whenever it is a name, even if /V disagrees. Without it, a check box with value /On
// and no appearance is on, because buttonOnState then answers "On" from that same value.
bool isButtonOn(QPDFObjectHandle widget)
{
    if (const auto state = appearanceStateOf(widget)) {
        return *state != "Off";
    }
    auto value = inheritedFieldValue(widget, "/V");
    // Without /AS a radio button is on only when the group's value is its own state.
    return value.isName() && value.getName() != "/Off" &&
           value.getName() == "/" + buttonOnState(widget);
}

std::optional<std::string> appearanceStateOf(QPDFObjectHandle widget)
{
    auto state = widget.getKey("/AS");
    if (!state.isName()) {
        return std::nullopt;
    }
    return state.getName().substr(1);
}

// Stricter than normalOnState: the state must lead to an actual stream, not merely be named. The
// state is passed without its slash.
bool hasNormalAppearanceState(QPDFObjectHandle widget, const std::string& state)
{
    auto normal = keyOf(widget.getKey("/AP"), "/N");
    return normal.isDictionary() && !normal.isStream() && normal.getKey("/" + state).isStream();
}

// A plain string serves as both halves of the pair; a two-string array keeps its order, export
// value and then label. Other items are skipped, so positions in the result count accepted options
// only.
std::vector<std::pair<std::string, std::string>> choiceOptions(QPDFObjectHandle opt)
{
    std::vector<std::pair<std::string, std::string>> options;
    if (!opt.isArray()) {
        return options;
    }
    for (auto& item : opt.aitems()) {
        if (item.isString()) {
            const std::string text = stringText(item);
            options.emplace_back(text, text);
        } else if (item.isArray() && item.getArrayNItems() >= 2 &&
                   item.getArrayItem(0).isString() && item.getArrayItem(1).isString()) {
            options.emplace_back(stringText(item.getArrayItem(0)),
                                 stringText(item.getArrayItem(1)));
        }
    }
    return options;
}

// Requires exactly four finite numbers; anything else gives nullopt, so no NaN or infinity reaches
// later geometry.
std::optional<PdfRect> annotationRect(QPDFObjectHandle annotation)
{
    auto rect = annotation.getKey("/Rect");
    if (!rect.isArray() || rect.getArrayNItems() != 4) {
        return std::nullopt;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        auto item = rect.getArrayItem(i);
        if (!item.isNumber() || !std::isfinite(item.getNumericValue())) {
            return std::nullopt;
        }
        v[i] = item.getNumericValue();
    }
    return PdfRect::fromCorners(v[0], v[1], v[2], v[3]);
}

WidgetLook widgetLook(QPDFObjectHandle widget)
{
    WidgetLook look;
    auto mk = widget.getKey("/MK");
    if (mk.isDictionary()) {
        look.background = colorOfArray(mk.getKey("/BG"));
        look.border = colorOfArray(mk.getKey("/BC"));
        auto rotation = mk.getKey("/R");
        if (rotation.isInteger()) {
            // Adding 360 before the second remainder turns negative angles positive: -90 becomes
            // 270, and 450 becomes 90. Angles that are not quarter turns, such as 45, count as 0.
            const long long r = ((rotation.getIntValue() % 360) + 360) % 360;
            look.rotation = r % 90 == 0 ? static_cast<int>(r) : 0;
        }
        if (auto caption = mk.getKey("/CA");
            caption.isString() && !caption.getStringValue().empty()) {
            // Only the first byte of the raw string is kept, which is why the empty string is
            // excluded first.
            look.caption = caption.getStringValue().front();
        }
    }
    if (auto bs = widget.getKey("/BS"); bs.isDictionary()) {
        if (bs.getKey("/S").isNameAndEquals("/D")) {
            look.borderStyle = WidgetLook::BorderStyle::dashed;
            if (auto dash = bs.getKey("/D"); dash.isArray() && dash.getArrayNItems() > 0) {
                std::vector<double> lengths;
                for (auto& item : dash.aitems()) {
                    if (item.isNumber() && std::isfinite(item.getNumericValue())) {
                        lengths.push_back(std::clamp(item.getNumericValue(), 0.0, 100.0));
                    }
                }
                // A dash array with nothing but zero lengths describes no visible pattern, so it
                // is ignored like one with more than 8 lengths, and look.dash keeps its default.
                const bool drawsSomething = std::any_of(lengths.begin(), lengths.end(),
                                                        [](double length) { return length > 0; });
                if (!lengths.empty() && lengths.size() <= 8 && drawsSomething) {
                    look.dash = std::move(lengths);
                }
            }
        } else if (bs.getKey("/S").isNameAndEquals("/U")) {
            look.borderStyle = WidgetLook::BorderStyle::underline;
        }
    }
    // The width is read only when /BC gave a colour. It starts at 1, then /W of /BS takes
    // precedence over the third number of /Border; both are limited to 0..12.
    if (!look.border.isEmpty()) {
        look.borderWidth = 1;
        auto bs = widget.getKey("/BS");
        if (bs.isDictionary() && bs.getKey("/W").isNumber()) {
            look.borderWidth = std::clamp(bs.getKey("/W").getNumericValue(), 0.0, 12.0);
        } else if (auto border = widget.getKey("/Border"); border.isArray() &&
                                                           border.getArrayNItems() >= 3 &&
                                                           border.getArrayItem(2).isNumber()) {
            look.borderWidth = std::clamp(border.getArrayItem(2).getNumericValue(), 0.0, 12.0);
        }
    }
    return look;
}

// An inherited /DA that is not a string is treated as missing, and the form's default is tried.
// The result is empty when neither is a string.
std::string defaultAppearanceString(QPDF& pdf, QPDFObjectHandle widget)
{
    auto da = inheritedFieldValue(widget, "/DA");
    if (!da.isString()) {
        da = keyOf(pdf.getRoot().getKey("/AcroForm"), "/DA");
    }
    return da.isString() ? da.getStringValue() : std::string();
}

// Looks up the resource name from a /DA in the form's default resources. When the font or its
// /BaseFont is missing, the resource name itself is returned, so the caller still has a name to
// work with.
std::string baseFontName(QPDF& pdf, const std::string& fontName)
{
    if (fontName.empty()) {
        return fontName;
    }
    auto font =
        keyOf(keyOf(keyOf(pdf.getRoot().getKey("/AcroForm"), "/DR"), "/Font"), "/" + fontName);
    auto base = keyOf(font, "/BaseFont");
    if (base.isName()) {
        return base.getName().substr(1);
    }
    return fontName;
}

// Only 1 and 2 are kept; any other number, such as 3, gives 0. The form's /Q is used when the
// chain has no integer.
int quadding(QPDF& pdf, QPDFObjectHandle widget)
{
    auto q = inheritedFieldValue(widget, "/Q");
    if (!q.isInteger()) {
        q = keyOf(pdf.getRoot().getKey("/AcroForm"), "/Q");
    }
    if (!q.isInteger()) {
        return 0;
    }
    const long long value = q.getIntValue();
    return value == 1 || value == 2 ? static_cast<int>(value) : 0;
}

namespace {

// The entry through the field chain and then the interactive form dictionary, with the object it
// is known by: its own number when stored on its own, else the number of the dictionary holding
// it. No number (a direct value in a direct dictionary) means nothing else can share it.
// `pdf` is null for an entry without a form default.
std::pair<QPDFObjectHandle, std::optional<QPDFObjGen>>
sharedEntry(QPDF* pdf, QPDFObjectHandle widget, const std::string& key)
{
    const bool formDefault = pdf != nullptr;
    const auto knownBy = [](QPDFObjectHandle holder,
                            QPDFObjectHandle value) -> std::optional<QPDFObjGen> {
        if (value.isIndirect()) {
            return value.getObjGen();
        }
        if (holder.isIndirect()) {
            return holder.getObjGen();
        }
        return std::nullopt;
    };
    for (auto node : fieldChain(widget)) {
        if (node.hasKey(key)) {
            auto value = node.getKey(key);
            // With a form default, only a string in the chain is accepted. The nearest entry of
            // another type ends the search and leads to the form, the same outcome as in
            // defaultAppearanceString. Without a default, the nearest entry is returned as it is.
            if (!formDefault || value.isString()) {
                return {value, knownBy(node, value)};
            }
            break;
        }
    }
    if (formDefault) {
        auto form = pdf->getRoot().getKey("/AcroForm");
        auto value = keyOf(form, key);
        // A direct interactive form dictionary is one per document: the catalog stands for it.
        return {value, knownBy(form.isIndirect() ? form : pdf->getRoot(), value)};
    }
    return {QPDFObjectHandle::newNull(), std::nullopt};
}

} // namespace

// If field 12 holds a direct /DA, all widgets inheriting it share the key 12 and the string is
// parsed once. Later calls with that key return the stored result without parsing the string
// again.
const DefaultAppearance& SharedFieldReads::defaultAppearance(QPDF& pdf, QPDFObjectHandle widget)
{
    auto [da, id] = sharedEntry(&pdf, widget, "/DA");
    const auto parsed = [&] {
        return parseDefaultAppearance(da.isString() ? da.getStringValue() : std::string());
    };
    if (!id) {
        // With no number to store it under, the result goes into one member that the next such
        // call overwrites. Callers must copy what they need to keep beyond that.
        m_appearance = parsed();
        return m_appearance;
    }
    auto known = m_appearances.find(*id);
    if (known == m_appearances.end()) {
        known = m_appearances.emplace(*id, parsed()).first;
    }
    return known->second;
}

// Works like defaultAppearance but has no form default, and keeps its own map because the same
// holder's number may also stand for a /DA. A result without a number lasts only until the next
// such call.
const std::vector<std::pair<std::string, std::string>>&
SharedFieldReads::options(QPDFObjectHandle widget)
{
    auto [opt, id] = sharedEntry(nullptr, widget, "/Opt");
    if (!id) {
        m_option = choiceOptions(opt);
        return m_option;
    }
    auto known = m_options.find(*id);
    if (known == m_options.end()) {
        known = m_options.emplace(*id, choiceOptions(opt)).first;
    }
    return known->second;
}

} // namespace orvane::pdf::detail
