#include "core/pdf/detail/costs/PdfDrawingTables.h"

#include "core/pdf/PdfLimits.h"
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

bool isFunction(QPDFObjectHandle value)
{
    auto dictionary = value.isStream() ? value.getDict() : value;
    return dictionary.isDictionary() && dictionary.getKey("/FunctionType").isInteger();
}

class TableCounter {
  public:
    explicit TableCounter(std::size_t limit) : m_limit(limit) {}

  private:
    std::size_t capped(std::size_t a, std::size_t b) const
    {
        return b != 0 && a > (m_limit + 1) / b ? m_limit + 1 : a * b;
    }

  public:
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
    std::map<QPDFObjGen, std::size_t> m_values;
};

} // namespace

std::size_t functionValues(QPDFObjectHandle function, std::size_t limit)
{
    return isFunction(function) ? TableCounter(limit).valuesOfOneParse(function, 0) : 0;
}

} // namespace orvane::pdf::detail
