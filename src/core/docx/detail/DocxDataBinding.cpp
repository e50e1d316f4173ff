#include "core/docx/detail/DocxDataBinding.h"

#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/docx/detail/DocxMarkup.h"

namespace orvane::DocxFormEngine::detail {
namespace {

constexpr std::string_view customFolder = "customXml/";

// "xmlns:ns0='urn:a' xmlns:ns1="urn:b"" as prefix to namespace name.
std::map<std::string, std::string> prefixes(std::string_view mappings)
{
    std::map<std::string, std::string> found;
    std::size_t at = 0;
    while ((at = mappings.find("xmlns:", at)) != std::string_view::npos) {
        const std::size_t nameStart = at + 6;
        const std::size_t equals = mappings.find('=', nameStart);
        if (equals == std::string_view::npos || equals + 1 >= mappings.size()) {
            break;
        }
        const char quote = mappings[equals + 1];
        const std::size_t close = mappings.find(quote, equals + 2);
        if ((quote != '\'' && quote != '"') || close == std::string_view::npos) {
            break;
        }
        found[Text::trimmedOfWhiteSpaceAndLineBreaks(
            mappings.substr(nameStart, equals - nameStart))] =
            std::string(mappings.substr(equals + 2, close - equals - 2));
        at = close + 1;
    }
    return found;
}

struct Step {
    std::string namespaceName;
    std::string localName;
    std::size_t position = 1;
    // A predicate on an attribute ("[@id='2']"): its local name and value.
    std::optional<std::pair<std::string, std::string>> attribute;
};

// One "[...]" of a step: a position, or an attribute's value.
bool readPredicate(std::string_view predicate, Step& step)
{
    if (predicate.starts_with('@')) {
        const std::size_t equals = predicate.find('=');
        if (equals == std::string_view::npos || equals + 2 >= predicate.size()) {
            return false;
        }
        std::string name = Text::trimmedOfWhiteSpaceAndLineBreaks(predicate.substr(1, equals - 1));
        const std::string value =
            Text::trimmedOfWhiteSpaceAndLineBreaks(predicate.substr(equals + 1));
        if (value.size() < 2 || (value.front() != '\'' && value.front() != '"') ||
            value.back() != value.front()) {
            return false;
        }
        if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
            name = name.substr(colon + 1);
        }
        step.attribute.emplace(name, value.substr(1, value.size() - 2));
        return true;
    }
    const auto position = Text::parseInteger(predicate);
    if (!position || *position < 1) {
        return false;
    }
    step.position = static_cast<std::size_t>(*position);
    return true;
}

// "/ns0:root[1]/ns0:client[1]" as element steps; none for any other kind of path.
std::optional<std::vector<Step>> steps(std::string_view xpath,
                                       const std::map<std::string, std::string>& namespaces)
{
    if (!xpath.starts_with('/')) {
        return std::nullopt;
    }
    std::vector<Step> found;
    for (const std::string& raw : Text::split(xpath.substr(1), '/')) {
        std::string_view text = raw;
        Step step;
        if (const std::size_t open = text.find('['); open != std::string_view::npos) {
            // Each "[...]" in turn: "item[@id='2'][1]".
            for (std::size_t at = open; at < text.size();) {
                const std::size_t close = text.find(']', at);
                if (text[at] != '[' || close == std::string_view::npos ||
                    !readPredicate(text.substr(at + 1, close - at - 1), step)) {
                    return std::nullopt;
                }
                at = close + 1;
            }
            text = text.substr(0, open);
        }
        if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
            const auto known = namespaces.find(std::string(text.substr(0, colon)));
            if (known == namespaces.end()) {
                return std::nullopt;
            }
            step.namespaceName = known->second;
            text = text.substr(colon + 1);
        }
        const bool isName = !text.empty() && text.find_first_of("@()*:=\"' ") == text.npos;
        if (!isName) {
            return std::nullopt;
        }
        step.localName = std::string(text);
        found.push_back(std::move(step));
    }
    if (found.empty()) {
        return std::nullopt;
    }
    return found;
}

// The namespace name an element's prefix (or the default) is declared with.
std::string namespaceOf(pugi::xml_node element)
{
    const std::string_view name = element.name();
    const std::size_t colon = name.find(':');
    const std::string declaration =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    for (pugi::xml_node node = element; node; node = node.parent()) {
        if (const pugi::xml_attribute attribute = node.attribute(declaration.c_str())) {
            return attribute.value();
        }
    }
    return {};
}

std::string_view localNameOf(pugi::xml_node element)
{
    const std::string_view name = element.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool hasAttribute(pugi::xml_node element, const Step& step)
{
    if (!step.attribute) {
        return true;
    }
    for (const pugi::xml_attribute attribute : element.attributes()) {
        std::string_view name = attribute.name();
        if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
            name = name.substr(colon + 1);
        }
        if (name == step.attribute->first && step.attribute->second == attribute.value()) {
            return true;
        }
    }
    return false;
}

pugi::xml_node resolved(pugi::xml_node from, std::span<const Step> path)
{
    pugi::xml_node node = from;
    for (const Step& step : path) {
        std::size_t seen = 0;
        pugi::xml_node next;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && localNameOf(child) == step.localName &&
                namespaceOf(child) == step.namespaceName && hasAttribute(child, step) &&
                ++seen == step.position) {
                next = child;
                break;
            }
        }
        if (!next) {
            return {};
        }
        node = next;
    }
    return node;
}

// Word's Document Property controls bind to the core and extended properties parts by these
// fixed ids; the parts have no item properties of their own. The relationship type of the part
// an id names, in lower case.
std::optional<std::string_view> propertiesPartType(std::string_view storeItemID)
{
    if (storeItemID == "{6c3c8bc8-f283-45ae-878a-bab7291924a1}") {
        return "/metadata/core-properties";
    }
    if (storeItemID == "{6668398d-a668-4e3e-a5eb-62b293d839f1}") {
        return "/extended-properties";
    }
    return std::nullopt;
}

// The prefix an element's scope declares for a namespace name ("" for the default one), if any.
std::optional<std::string> prefixFor(pugi::xml_node element, std::string_view namespaceName)
{
    for (pugi::xml_node node = element; node; node = node.parent()) {
        for (const pugi::xml_attribute attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (attribute.value() != namespaceName) {
                continue;
            }
            if (name == "xmlns") {
                return std::string();
            }
            if (name.starts_with("xmlns:")) {
                return std::string(name.substr(6));
            }
        }
    }
    return std::nullopt;
}

// A document property Word has not written yet ("dc:title" of a new document): its element is
// added where Word adds it, as the last child of the properties' root. Only a plain last step
// (no attribute, first of its name) names an element that can be made.
pugi::xml_node madePropertyNode(pugi::xml_document& document, const std::vector<Step>& path)
{
    const Step& last = path.back();
    if (path.size() != 2 || last.attribute || last.position != 1) {
        return {};
    }
    pugi::xml_node parent = resolved(document, std::span(path).first(1));
    if (!parent) {
        return {};
    }
    const auto prefix = prefixFor(parent, last.namespaceName);
    const bool declares = !prefix && !last.namespaceName.empty();
    std::string name = last.localName;
    if (prefix && !prefix->empty()) {
        name = *prefix + ":" + name;
    }
    pugi::xml_node made = parent.append_child(name.c_str());
    if (declares) {
        made.append_attribute("xmlns").set_value(last.namespaceName.c_str());
    }
    return made;
}

// The package's custom XML parts, in the order of their names, each with the store item id its
// properties part gives it (in lower case).
std::vector<std::pair<std::string, std::string*>> customParts(DocxPackage& package)
{
    std::vector<std::pair<std::string, std::string*>> parts;
    for (auto& [name, entry] : package.entries) {
        if (!name.starts_with(customFolder) || name.find('/', customFolder.size()) != name.npos ||
            !name.ends_with(".xml") || name.starts_with("customXml/itemProps")) {
            continue;
        }
        const std::string base = name.substr(customFolder.size());
        // The item names its properties through its relationships; Word numbers them alike.
        std::string propsName = "customXml/itemProps" + base.substr(4);
        const auto rels = package.entries.find("customXml/_rels/" + base + ".rels");
        if (rels != package.entries.end()) {
            if (const auto target = firstAttribute({"Relationship"}, "Target", rels->second.data)) {
                propsName = std::string(customFolder) + *target;
            }
        }
        const auto props = package.entries.find(propsName);
        if (props == package.entries.end()) {
            continue;
        }
        if (const auto id = firstAttribute({"ds:datastoreItem"}, "ds:itemID", props->second.data)) {
            parts.emplace_back(Text::lowercased(*id), &entry.data);
        }
    }
    return parts;
}

// The part a store item id names: a custom XML part, or a properties part.
std::string* boundPart(DocxPackage& package, std::string_view storeItemID)
{
    if (const auto type = propertiesPartType(storeItemID)) {
        const auto name = package.relatedPart("", *type);
        return name ? &package.entries.at(*name).data : nullptr;
    }
    for (const auto& [id, bytes] : customParts(package)) {
        if (id == storeItemID) {
            return bytes;
        }
    }
    return nullptr;
}

} // namespace

std::string DataBinding::key() const
{
    return Text::lowercased(storeItemID) + "\n" + xpath + "\n" + prefixMappings;
}

std::optional<DataBinding> dataBinding(std::string_view control)
{
    const std::string_view properties = controlProperties(control);
    const std::size_t at = findStartTag(properties, "<w:dataBinding", 0);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t tagEnd = properties.find('>', at);
    const std::string_view tag =
        properties.substr(at, tagEnd == properties.npos ? tagEnd : tagEnd - at + 1);
    DataBinding binding;
    binding.xpath = firstAttribute({"w:dataBinding"}, "w:xpath", tag).value_or("");
    binding.storeItemID = firstAttribute({"w:dataBinding"}, "w:storeItemID", tag).value_or("");
    binding.prefixMappings =
        firstAttribute({"w:dataBinding"}, "w:prefixMappings", tag).value_or("");
    if (binding.xpath.empty()) {
        return std::nullopt;
    }
    return binding;
}

struct BoundNodeWriter::Part {
    std::string* bytes = nullptr;
    pugi::xml_document document;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    bool isProperties = false;
    bool isRead = false;
    bool isChanged = false;
};

BoundNodeWriter::BoundNodeWriter(DocxPackage& package) : m_package(package) {}

BoundNodeWriter::~BoundNodeWriter() = default;

BoundNodeWriter::Part* BoundNodeWriter::partOf(std::string_view storeItemID)
{
    const std::string id = Text::lowercased(storeItemID);
    const auto found = m_parts.find(id);
    if (found != m_parts.end()) {
        return found->second->isRead ? found->second.get() : nullptr;
    }
    auto part = std::make_unique<Part>();
    part->bytes = boundPart(m_package, id);
    part->isProperties = propertiesPartType(id).has_value();
    // A part is written back in the encoding it came in (other writers store UTF-16, with its
    // byte order mark). A tree keeps a record of every element and attribute, ten times the
    // text's size and more.
    if (part->bytes != nullptr) {
        part->encoding = part->bytes->starts_with("\xFF\xFE")   ? pugi::encoding_utf16_le
                         : part->bytes->starts_with("\xFE\xFF") ? pugi::encoding_utf16_be
                                                                : pugi::encoding_utf8;
    }
    if (part->bytes != nullptr && XmlText::treeBytes(*part->bytes) <= maxTreeBytes) {
        constexpr unsigned options = pugi::parse_default | pugi::parse_declaration |
                                     pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;
        part->isRead = static_cast<bool>(part->document.load_buffer(
            part->bytes->data(), part->bytes->size(), options, part->encoding));
    }
    Part* read = part->isRead ? part.get() : nullptr;
    m_parts.emplace(id, std::move(part));
    return read;
}

bool BoundNodeWriter::write(const DataBinding& binding, std::string_view text)
{
    const auto path = steps(binding.xpath, prefixes(binding.prefixMappings));
    Part* part = path ? partOf(binding.storeItemID) : nullptr;
    pugi::xml_node node;
    if (part != nullptr) {
        node = resolved(part->document, *path);
        if (!node && part->isProperties) {
            node = madePropertyNode(part->document, *path);
        }
    } else if (path && m_parts.at(Text::lowercased(binding.storeItemID))->bytes == nullptr &&
               !propertiesPartType(Text::lowercased(binding.storeItemID))) {
        // A store item that names no part: the node is the first one the path finds in the
        // custom XML parts, as the format lets a reader look for it (and LibreOffice does).
        for (const auto& [id, bytes] : customParts(m_package)) {
            part = partOf(id);
            node = part != nullptr ? resolved(part->document, *path) : pugi::xml_node();
            if (node) {
                break;
            }
        }
    }
    if (!node) {
        return false;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            return false;
        }
    }
    while (node.first_child()) {
        node.remove_child(node.first_child());
    }
    if (!text.empty()) {
        node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
    part->isChanged = true;
    return true;
}

void BoundNodeWriter::finish()
{
    for (auto& [id, part] : m_parts) {
        if (!part->isChanged) {
            continue;
        }
        std::ostringstream out;
        unsigned flags = pugi::format_raw | pugi::format_no_declaration;
        if (part->bytes->starts_with("\xEF\xBB\xBF") || part->encoding != pugi::encoding_utf8) {
            flags |= pugi::format_write_bom;
        }
        part->document.save(out, "", flags, part->encoding);
        *part->bytes = out.str();
        part->isChanged = false;
    }
}

} // namespace orvane::DocxFormEngine::detail
