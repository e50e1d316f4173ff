/*
 * Checks which field values count as filled in: text with something besides whitespace, except the
 * exact value "Off" that an unticked button holds. That value is compared untrimmed and with its
 * case, so " Off" and "off" count as filled.
 */
#include "core/documents/FieldFilling.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {
namespace {

TEST(FieldFilling, AFieldIsFilledUnlessBlankOrAnUntickedButton)
{
    struct Case {
        std::string_view value;
        bool filled;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", false},
             {"   ", false},
             {" \n\t", false},
             {"Off", false},
             {" Off", true},
             {"off", true},
             {"Yes", true},
             {"Ada", true},
         }) {
        SCOPED_TRACE(std::string(c.value));
        PDFFormField field;
        field.value = std::string(c.value);
        EXPECT_EQ(FieldFilling::isFilled(field), c.filled);
    }
}

} // namespace
} // namespace orvane
