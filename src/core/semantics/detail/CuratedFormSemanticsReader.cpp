#include "core/semantics/detail/CuratedFormSemanticsReader.h"

#include "core/common/Decoding.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace orvane::semantics::detail {

namespace {

using Mapping = CuratedFormSemanticMapping;
using Template = CuratedFormSemanticTemplate;
using Catalogue = CuratedFormSemanticsCatalog;

// The keys of each record as the Json readers know them. A member that is not optional is
// required there, so it is here.
template <typename Visit> void visitFields(Mapping& mapping, Visit&& visit)
{
    visit("fieldName", mapping.fieldName);
    visit("displayName", mapping.displayName);
    visit("profileFieldID", mapping.profileFieldID);
    visit("semanticKind", mapping.semanticKind);
    visit("confidence", mapping.confidence);
    visit("source", mapping.source);
    visit("note", mapping.note);
    visit("helpText", mapping.helpText);
    visit("formatHint", mapping.formatHint);
    visit("example", mapping.example);
    visit("condition", mapping.condition);
}

template <typename Visit> void visitFields(Template& semanticTemplate, Visit&& visit)
{
    visit("formID", semanticTemplate.formID);
    visit("sourceName", semanticTemplate.sourceName);
    visit("precisionAverageScore", semanticTemplate.precisionAverageScore);
    visit("officialURL", semanticTemplate.officialURL);
    visit("revision", semanticTemplate.revision);
    visit("pdfSHA256", semanticTemplate.pdfSHA256);
    visit("pageCount", semanticTemplate.pageCount);
    visit("fieldCount", semanticTemplate.fieldCount);
    visit("fieldSetSHA256", semanticTemplate.fieldSetSHA256);
    visit("mappings", semanticTemplate.mappings);
}

template <typename Visit> void visitFields(Catalogue& catalogue, Visit&& visit)
{
    visit("version", catalogue.version);
    visit("format", catalogue.format);
    visit("generatedBy", catalogue.generatedBy);
    visit("minimumPrecisionScore", catalogue.minimumPrecisionScore);
    visit("templates", catalogue.templates);
}

template <typename T> constexpr bool isOptional = false;
template <typename T> constexpr bool isOptional<std::optional<T>> = true;

// The member that the value of the key just read fills; none for a key nobody reads.
using Target = std::variant<std::monostate, std::string*, std::optional<std::string>*, double*,
                            std::optional<double>*, std::int64_t*, std::optional<std::int64_t>*,
                            std::optional<CuratedFormSemanticKind>*, std::vector<Template>*,
                            std::vector<Mapping>*>;

// Decoding::strictValue's rules for one scalar value; false when its type is wrong for the member.
template <typename Member, typename Value> bool assign(Member& member, Value& value)
{
    if constexpr (isOptional<Member>) {
        typename Member::value_type inner{};
        const bool fits = assign(inner, value);
        if (fits) {
            member = std::move(inner);
        }
        return fits;
    } else if constexpr (std::is_same_v<Value, std::string>) {
        if constexpr (std::is_same_v<Member, std::string>) {
            member = value;
            return true;
        } else if constexpr (std::is_same_v<Member, CuratedFormSemanticKind>) {
            const auto kind = CuratedFormSemanticKinds::fromRawValue(value);
            member = kind.value_or(member);
            return kind.has_value();
        } else {
            return false;
        }
    } else if constexpr (std::is_same_v<Value, bool>) {
        return false;
    } else if constexpr (std::is_same_v<Member, double>) {
        member = static_cast<double>(value);
        return true;
    } else if constexpr (std::is_same_v<Member, std::int64_t>) {
        // A Json number allocates nothing, and going through one keeps a single integer rule.
        const auto number = Decoding::integer<std::int64_t>(Json(value));
        member = number.value_or(member);
        return number.has_value();
    } else {
        return false;
    }
}

// What an object's keys have given so far; bit i stands for the i-th key of `visitFields`.
struct Keys {
    std::uint32_t given = 0;   // a value of the right type
    std::uint32_t wrong = 0;   // a value of the wrong type, or a list holding a bad record
    std::uint32_t current = 0; // the key whose value comes next; 0 when it is unknown
};

template <typename Record> bool isComplete(const Keys& keys)
{
    static const std::uint32_t required = [] {
        Record record;
        std::uint32_t mask = 0;
        std::uint32_t bit = 1;
        visitFields(record, [&](std::string_view, auto& member) {
            if constexpr (!isOptional<std::remove_cvref_t<decltype(member)>>) {
                mask |= bit;
            }
            bit <<= 1;
        });
        return mask;
    }();
    // A null required value never counts as given.
    return keys.wrong == 0 && (keys.given & required) == required;
}

// The Json tree keeps the last value of a repeated key, so a key starts its member over.
template <typename Record> Target target(Record& record, std::string_view name, Keys& keys)
{
    Target found;
    keys.current = 0;
    std::uint32_t bit = 1;
    visitFields(record, [&](std::string_view key, auto& member) {
        if (key == name) {
            member = {};
            found = &member;
            keys.current = bit;
        }
        bit <<= 1;
    });
    keys.given &= ~keys.current;
    keys.wrong &= ~keys.current;
    return found;
}

// Follows the fixed shape catalogue > templates > template > mappings > mapping. A defect does not
// stop the reading, as a later repeat of a key may still replace the value that holds it.
class Reader final : public nlohmann::json_sax<Json> {
  public:
    std::optional<Catalogue> result() &&
    {
        if (m_level != Level::done || !isComplete<Catalogue>(m_catalogueKeys)) {
            return std::nullopt;
        }
        return std::move(m_catalogue);
    }

    bool null() override
    {
        if (m_skipDepth == 0 && isList()) {
            markWrong();
        }
        // For a key, null is absent: the member was already cleared with its key.
        return m_skipDepth > 0 || m_level != Level::document;
    }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    // JSON text holds no binary values.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        if (m_skipDepth == 0) {
            switch (m_level) {
            case Level::document:
                return open(Level::catalogue, m_catalogueKeys);
            case Level::templates:
                m_catalogue.templates.emplace_back();
                return open(Level::formTemplate, m_templateKeys);
            case Level::mappings:
                m_catalogue.templates.back().mappings.emplace_back();
                return open(Level::mapping, m_mappingKeys);
            default:
                break;
            }
        }
        return skip();
    }

    bool end_object() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        switch (m_level) {
        case Level::mapping:
            return close(isComplete<Mapping>(m_mappingKeys), Level::mappings);
        case Level::formTemplate:
            return close(isComplete<Template>(m_templateKeys), Level::templates);
        default:
            m_level = Level::done;
            return true;
        }
    }

    bool start_array(std::size_t) override
    {
        if (m_skipDepth == 0) {
            if (m_level == Level::catalogue &&
                std::holds_alternative<std::vector<Template>*>(m_target)) {
                return enterList(Level::templates);
            }
            if (m_level == Level::formTemplate &&
                std::holds_alternative<std::vector<Mapping>*>(m_target)) {
                return enterList(Level::mappings);
            }
        }
        return skip();
    }

    bool end_array() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        m_level = m_level == Level::mappings ? Level::formTemplate : Level::catalogue;
        return true;
    }

    bool key(string_t& name) override
    {
        if (m_skipDepth > 0) {
            return true;
        }
        switch (m_level) {
        case Level::catalogue:
            m_target = target(m_catalogue, name, m_catalogueKeys);
            break;
        case Level::formTemplate:
            m_target = target(m_catalogue.templates.back(), name, m_templateKeys);
            break;
        default:
            m_target = target(m_catalogue.templates.back().mappings.back(), name, m_mappingKeys);
            break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

  private:
    enum class Level { document, catalogue, templates, formTemplate, mappings, mapping, done };

    bool isList() const { return m_level == Level::templates || m_level == Level::mappings; }

    // The keys of the object being read; inside a list, those of the object holding the list.
    Keys& keys()
    {
        switch (m_level) {
        case Level::mapping:
            return m_mappingKeys;
        case Level::formTemplate:
        case Level::mappings:
            return m_templateKeys;
        default:
            return m_catalogueKeys;
        }
    }

    void markWrong() { keys().wrong |= keys().current; }

    template <typename Value> bool scalar(Value& value)
    {
        if (m_skipDepth > 0) {
            return true;
        }
        if (m_level == Level::document) {
            return false; // nothing can turn a scalar root into a catalogue
        }
        if (isList()) {
            markWrong();
            return true;
        }
        std::visit(
            [&](auto member) {
                if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                    if (assign(*member, value)) {
                        keys().given |= keys().current;
                    } else {
                        markWrong();
                    }
                }
            },
            m_target);
        return true;
    }

    bool open(Level level, Keys& opened)
    {
        m_level = level;
        opened = {};
        return true;
    }

    // A bad record spoils the list that holds it.
    bool close(bool isWhole, Level list)
    {
        m_level = list;
        if (!isWhole) {
            markWrong();
        }
        return true;
    }

    bool enterList(Level list)
    {
        keys().given |= keys().current;
        m_level = list;
        return true;
    }

    // Reads past an unknown key's container, or one that stands where a scalar or a record
    // belongs.
    bool skip()
    {
        if (m_skipDepth == 0) {
            if (m_level == Level::document) {
                return false;
            }
            markWrong();
        }
        ++m_skipDepth;
        return true;
    }

    Catalogue m_catalogue;
    Level m_level = Level::document;
    std::size_t m_skipDepth = 0;
    Target m_target;
    Keys m_catalogueKeys;
    Keys m_templateKeys;
    Keys m_mappingKeys;
};

// The same rules over simdjson's document tree.
namespace tree {

using Element = simdjson::dom::element;

// Which records are built. Every record is checked, since one bad record spoils the catalogue,
// but a scan needs one form's template only: the others' texts are not copied.
struct Building {
    std::optional<std::string_view> onlyFormID;
    bool foundTemplate = false;
};

template <typename Record>
bool readRecord(Element element, Record& record, Building& building, bool builds);

template <typename Record>
bool readList(Element value, std::vector<Record>& list, Building& building, bool builds)
{
    simdjson::dom::array items;
    if (value.get(items) != simdjson::SUCCESS) {
        return false;
    }
    const bool buildsEach = builds && (std::is_same_v<Record, Mapping> || !building.onlyFormID);
    if (buildsEach) {
        list.reserve(items.size());
    }
    for (Element item : items) {
        if (buildsEach) {
            if (!readRecord(item, list.emplace_back(), building, true)) {
                return false;
            }
            continue;
        }
        // Only the first template of the form id is kept.
        Record record;
        const bool found = building.foundTemplate;
        if (!readRecord(item, record, building, builds)) {
            return false;
        }
        if (building.foundTemplate != found) {
            list.push_back(std::move(record));
        }
    }
    return true;
}

// False when the value's type is wrong for the member; `given` stays false for null, which for a
// key is the same as no key.
template <typename Member>
bool readValue(Element value, Member& member, bool& given, Building& building, bool builds)
{
    given = false;
    if (value.is_null()) {
        return true;
    }
    bool fits = false;
    if constexpr (std::is_same_v<Member, std::vector<Template>> ||
                  std::is_same_v<Member, std::vector<Mapping>>) {
        fits = readList(value, member, building, builds);
    } else {
        switch (value.type()) {
        case simdjson::dom::element_type::STRING: {
            const std::string_view text = value.get_string().value_unsafe();
            if constexpr (std::is_same_v<Member, std::string> ||
                          std::is_same_v<Member, std::optional<std::string>>) {
                if (!builds) {
                    fits = true;
                    break;
                }
            }
            std::string copy(text);
            fits = assign(member, copy);
            break;
        }
        case simdjson::dom::element_type::INT64: {
            std::int64_t number = value.get_int64().value_unsafe();
            fits = assign(member, number);
            break;
        }
        case simdjson::dom::element_type::UINT64: {
            std::uint64_t number = value.get_uint64().value_unsafe();
            fits = assign(member, number);
            break;
        }
        case simdjson::dom::element_type::DOUBLE: {
            double number = value.get_double().value_unsafe();
            fits = assign(member, number);
            break;
        }
        default: // a boolean, or a container where a scalar belongs
            break;
        }
    }
    given = fits;
    return fits;
}

// Whether a template's record is the one to build: the first whose form id is the one asked for.
bool buildsTemplate(const std::optional<Element>& formID, Building& building)
{
    if (!building.onlyFormID) {
        return true;
    }
    std::string_view text;
    if (building.foundTemplate || !formID || formID->get(text) != simdjson::SUCCESS ||
        text != *building.onlyFormID) {
        return false;
    }
    building.foundTemplate = true;
    return true;
}

template <typename Record>
bool readRecord(Element element, Record& record, Building& building, bool builds)
{
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS) {
        return false;
    }
    // The last value of a repeated key is the one that counts, as in the Json tree.
    constexpr std::size_t maxKeys = 16;
    std::array<std::optional<Element>, maxKeys> values;
    for (const auto field : object) {
        std::size_t index = 0;
        bool matched = false;
        visitFields(record, [&](std::string_view key, auto&) {
            if (!matched && key == field.key) {
                values.at(index) = field.value;
                matched = true;
            }
            ++index;
        });
    }
    if constexpr (std::is_same_v<Record, Template>) {
        // formID is the template's first key.
        builds = builds && buildsTemplate(values.front(), building);
    }
    bool isWhole = true;
    std::size_t index = 0;
    visitFields(record, [&](std::string_view, auto& member) {
        bool given = false;
        if (const auto& value = values.at(index++)) {
            isWhole = readValue(*value, member, given, building, builds) && isWhole;
        }
        if constexpr (!isOptional<std::remove_cvref_t<decltype(member)>>) {
            isWhole = isWhole && given;
        }
    });
    return isWhole;
}

} // namespace tree

} // namespace

std::optional<CuratedFormSemanticsCatalog> readCatalogue(std::string_view text,
                                                         std::optional<std::string_view> onlyFormID)
{
    // simdjson reads the shipped catalogue some forty times faster than nlohmann's parser, and
    // it is read at every scan of a known form. What it refuses (a byte order mark, nesting past
    // its depth limit, integers beyond 64 bits, and every malformed text) goes to the event
    // reader below, which decides.
    {
        // Kept, as its buffers are a dozen times the catalogue's size and fresh pages are slow.
        thread_local simdjson::dom::parser parser;
        tree::Element root;
        if (parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS) {
            Catalogue catalogue;
            tree::Building building{onlyFormID};
            if (tree::readRecord(root, catalogue, building, true)) {
                return catalogue;
            }
            return std::nullopt;
        }
    }
    Reader reader;
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        return std::nullopt;
    }
    auto catalogue = std::move(reader).result();
    if (catalogue && onlyFormID) {
        const auto first =
            std::find_if(catalogue->templates.begin(), catalogue->templates.end(),
                         [&](const Template& found) { return found.formID == *onlyFormID; });
        std::vector<Template> kept;
        if (first != catalogue->templates.end()) {
            kept.push_back(std::move(*first));
        }
        catalogue->templates = std::move(kept);
    }
    return catalogue;
}

} // namespace orvane::semantics::detail
