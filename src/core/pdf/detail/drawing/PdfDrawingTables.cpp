#include "core/pdf/detail/drawing/PdfDrawingTables.h"

#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfStreamData.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf::detail {
namespace {

// Keys that lead away from what the page draws: to its parents, other pages and actions.
bool leadsAway(const std::string& key)
{
    static const std::set<std::string> away = {"/Parent", "/P",   "/A",     "/AA",
                                               "/Dest",   "/IRT", "/Popup", "/Annots"};
    return away.contains(key);
}

bool isFunction(QPDFObjectHandle value)
{
    auto dictionary = value.isStream() ? value.getDict() : value;
    return dictionary.isDictionary() && dictionary.getKey("/FunctionType").isInteger();
}

class TableCounter {
  public:
    explicit TableCounter(std::size_t limit) : m_limit(limit) {}

    bool isOver() const { return m_total > m_limit; }
    std::size_t total() const { return m_total; }

    void walk(QPDFObjectHandle start)
    {
        std::vector<QPDFObjectHandle> pending = {start};
        while (!pending.empty() && !isOver()) {
            auto value = pending.back();
            pending.pop_back();
            if (isFunction(value)) {
                add(valuesOfOneParse(value, 0));
                continue;
            }
            if (isMesh(value)) {
                add(meshValues(value));
            }
            if (value.isIndirect() && !m_walked.insert(value.getObjGen()).second) {
                continue;
            }
            if (value.isStream()) {
                value = value.getDict();
            }
            if (value.isDictionary()) {
                for (auto [key, item] : value.getDictAsMap()) {
                    if (!leadsAway(key) && isContainer(item)) {
                        pending.push_back(item);
                    }
                }
            } else if (value.isArray()) {
                for (auto item : value.aitems()) {
                    if (isContainer(item)) {
                        pending.push_back(item);
                    }
                }
            }
        }
    }

  private:
    static bool isContainer(QPDFObjectHandle value)
    {
        return value.isDictionary() || value.isArray() || value.isStream();
    }

    void add(std::size_t values)
    {
        m_total = values > m_limit - m_total ? m_limit + 1 : m_total + values;
    }

    std::size_t capped(std::size_t a, std::size_t b) const
    {
        return b != 0 && a > (m_limit + 1) / b ? m_limit + 1 : a * b;
    }

  public:
    static constexpr int deepestBlock = 100;

    // The deepest nesting of a calculator program's blocks, comments aside.
    static int blockNesting(std::string_view code)
    {
        int depth = 0;
        int deepest = 0;
        bool isComment = false;
        for (const char c : code) {
            if (isComment) {
                isComment = c != '\n' && c != '\r';
            } else if (c == '%') {
                isComment = true;
            } else if (c == '{') {
                deepest = std::max(deepest, ++depth);
            } else if (c == '}') {
                depth -= depth > 0 ? 1 : 0;
            }
        }
        return deepest;
    }

    // What parsing the function once holds: its table, or its parts' tables for each listing.
    std::size_t valuesOfOneParse(QPDFObjectHandle function, int depth)
    {
        // Parts nested deeper than any real function are counted as past the limit.
        constexpr int deepestPart = 64;
        if (depth > deepestPart) {
            return m_limit + 1;
        }
        const bool indirect = function.isIndirect();
        if (indirect) {
            if (const auto known = m_values.find(function.getObjGen()); known != m_values.end()) {
                return known->second;
            }
            // poppler refuses a function among its own parts: the loop adds nothing.
            m_values[function.getObjGen()] = 0;
        }
        std::size_t values = 0;
        auto dictionary = function.isStream() ? function.getDict() : function;
        const auto type = dictionary.getKey("/FunctionType").getIntValue();
        if (type == 0 && function.isStream()) {
            values = sampleTableValues(dictionary);
        } else if (type == 4 && function.isStream()) {
            // A PostScript calculator's program, held as about a value for every byte of it.
            // poppler parses each block of it by calling itself: blocks nested past any real
            // program's overflow the stack, and count as past the limit.
            std::string code;
            const auto read = appendStreamData(function, code, m_limit + 1);
            values = read.isWithinLimit && blockNesting(code) <= deepestBlock ? code.size()
                                                                              : m_limit + 1;
        } else if (type == 3) {
            auto parts = dictionary.getKey("/Functions");
            if (parts.isArray()) {
                for (auto part : parts.aitems()) {
                    if (values > m_limit) {
                        break;
                    }
                    if (isFunction(part)) {
                        const auto more = valuesOfOneParse(part, depth + 1);
                        values = more > m_limit - values ? m_limit + 1 : values + more;
                    }
                }
            }
        }
        if (indirect) {
            m_values[function.getObjGen()] = values;
        }
        return values;
    }

  private:
    static bool isMesh(QPDFObjectHandle value)
    {
        if (!value.isStream()) {
            return false;
        }
        auto type = value.getDict().getKey("/ShadingType");
        return type.isInteger() && type.getIntValue() >= 4 && type.getIntValue() <= 7;
    }

    // What poppler holds for a mesh shading's data: for every vertex (types 4 and 5) its place
    // and colour, 24 values with the triangles and the list's slack; for every patch (6 and 7)
    // its points and four colours, 160. The units are counted from the fewest bits one can take:
    // one colour component, and patches that share an edge with the one before.
    std::size_t meshValues(QPDFObjectHandle shading)
    {
        if (const auto known = m_values.find(shading.getObjGen()); known != m_values.end()) {
            return known->second;
        }
        auto dictionary = shading.getDict();
        const auto bits = [&dictionary](const char* key) {
            auto value = dictionary.getKey(key);
            return value.isInteger() && value.getIntValue() > 0
                       ? static_cast<std::size_t>(value.getIntValue())
                       : std::size_t{0};
        };
        const std::size_t coordinate = bits("/BitsPerCoordinate");
        const std::size_t component = bits("/BitsPerComponent");
        const std::size_t flag = bits("/BitsPerFlag");
        std::size_t unitBits = 0;
        std::size_t unitValues = 24;
        switch (dictionary.getKey("/ShadingType").getIntValue()) {
        case 4:
            unitBits = flag + 2 * coordinate + component;
            break;
        case 5:
            unitBits = 2 * coordinate + component;
            break;
        case 6:
            unitBits = flag + 16 * coordinate + 2 * component, unitValues = 160;
            break;
        default:
            unitBits = flag + 24 * coordinate + 2 * component, unitValues = 160;
            break;
        }
        std::size_t values = 0;
        if (unitBits > 0 && coordinate > 0 && component > 0) {
            // Read no further than the units the limit allows.
            const std::size_t units = m_limit / unitValues + 1;
            std::string data;
            const auto read = appendStreamData(shading, data, units * unitBits / 8 + 1);
            values =
                read.isWithinLimit ? capped(data.size() * 8 / unitBits, unitValues) : m_limit + 1;
        }
        m_values[shading.getObjGen()] = values;
        return values;
    }

    // One value per output for every point of the grid /Size spans.
    std::size_t sampleTableValues(QPDFObjectHandle dictionary) const
    {
        auto range = dictionary.getKey("/Range");
        auto size = dictionary.getKey("/Size");
        if (!range.isArray() || !size.isArray()) {
            return 0;
        }
        std::size_t values = static_cast<std::size_t>(range.getArrayNItems()) / 2;
        for (auto points : size.aitems()) {
            if (!points.isInteger() || points.getIntValue() <= 0) {
                return 0;
            }
            values = capped(values, static_cast<std::size_t>(points.getIntValue()));
        }
        return values;
    }

    std::size_t m_limit;
    std::size_t m_total = 0;
    std::set<QPDFObjGen> m_walked;
    std::map<QPDFObjGen, std::size_t> m_values;
};

} // namespace

std::size_t functionValues(QPDFObjectHandle function, std::size_t limit)
{
    return isFunction(function) ? TableCounter(limit).valuesOfOneParse(function, 0) : 0;
}

std::size_t drawingTableValues(QPDFObjectHandle page, std::size_t limit)
{
    TableCounter counter(limit);
    if (!page.isDictionary()) {
        return 0;
    }
    // The resources may be inherited from the page tree.
    auto node = page;
    for (int up = 0; up < 64 && node.isDictionary(); ++up, node = node.getKey("/Parent")) {
        if (auto resources = node.getKey("/Resources"); !resources.isNull()) {
            counter.walk(resources);
            break;
        }
    }
    counter.walk(keyOf(page, "/Group"));
    auto annotations = keyOf(page, "/Annots");
    if (annotations.isArray()) {
        for (auto annotation : annotations.aitems()) {
            counter.walk(keyOf(annotation, "/AP"));
        }
    }
    return counter.total();
}

} // namespace orvane::pdf::detail
