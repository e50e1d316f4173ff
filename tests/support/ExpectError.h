#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/common/Error.h"

namespace orvane::test {

// Runs `action` and checks that it throws orvane::Error of this domain and code (an enum case or
// an int). Returns the error's sentence so callers can check it too; empty when nothing matched.
template <typename Action, typename Code>
std::string expectError(Action&& action, std::string_view domain, Code code)
{
    int expectedCode = 0;
    if constexpr (std::is_enum_v<Code>) {
        expectedCode = static_cast<int>(code);
    } else {
        expectedCode = code;
    }
    try {
        action();
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), domain) << error.what();
        EXPECT_EQ(error.code(), expectedCode) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "expected an orvane::Error of " << domain << " " << expectedCode;
    return {};
}

} // namespace orvane::test
