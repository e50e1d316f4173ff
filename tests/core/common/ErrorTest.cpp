/*
 * Checks that an Error caught as std::exception keeps its type, domain, code and sentence.
 */
#include "core/common/Error.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Error, CarriesDomainCodeAndSentence)
{
    try {
        throw Error("OrvaneAIForms.FormWorkspaceStore", 3, "The form could not be opened.");
    } catch (const std::exception& caught) {
        const auto* error = dynamic_cast<const Error*>(&caught);
        // The assertion ends the test here, before a null pointer would be dereferenced below.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), "OrvaneAIForms.FormWorkspaceStore");
        EXPECT_EQ(error->code(), 3);
        EXPECT_STREQ(caught.what(), "The form could not be opened.");
    }
}

} // namespace
} // namespace orvane
