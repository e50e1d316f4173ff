/*
 * Checks BatchDataRow, a row that holds values against a set of columns shared between rows.
 * Values arrive by column index, by header name or as views into a shared string, and lookups,
 * iteration and equality must give the same answers whichever way was used. The tests also keep
 * apart a value that is missing and one that is present but empty.
 */
#include "core/batchdata/BatchDataTable.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Copies the row's values into owned strings in the order forEach visits them, so tests can check
// that order as well as the content.
std::vector<std::pair<std::string, std::string>> held(const BatchDataRow& row)
{
    std::vector<std::pair<std::string, std::string>> values;
    row.forEach([&values](std::string_view header, std::string_view value) {
        values.emplace_back(header, value);
    });
    return values;
}

TEST(BatchDataRow, MissingIsNotEmptyAndLookupsGoByHeaderName)
{
    // The name "a" stands at index 1 and again at index 3, so the later set(3, "one") replaces the
    // empty text stored through index 1. The row then holds two values, not three.
    const auto columns =
        std::make_shared<const BatchDataColumns>(std::vector<std::string>{"b", "a", "c", "a"});
    BatchDataRow row(columns);
    row.set(0, "two");
    row.set(1, "");
    // A repeated name is the first column of that name.
    row.set(3, "one");

    EXPECT_EQ(row.value("b"), "two");
    EXPECT_EQ(row.value("a"), "one");
    EXPECT_FALSE(row.value("c").has_value());
    EXPECT_FALSE(row.value("d").has_value());
    EXPECT_TRUE(row.contains("a"));
    EXPECT_FALSE(row.contains("c"));
    EXPECT_EQ(row.text("c"), "");
    EXPECT_THROW((void)row.at("c"), std::out_of_range);
    EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(held(row),
              (std::vector<std::pair<std::string, std::string>>{{"b", "two"}, {"a", "one"}}));

    // Setting an empty text does not remove the value: it is still found, as "".
    row.set(1, "");
    EXPECT_EQ(row.value("a"), "");
    row.set("new", "added");
    EXPECT_EQ(row.value("new"), "added");
    EXPECT_EQ(row.value("b"), "two");
    // The shared columns are not changed by one row's new header.
    EXPECT_FALSE(columns->find("new").has_value());
}

TEST(BatchDataRow, EqualityFollowsValuesNotStorage)
{
    const auto columns =
        std::make_shared<const BatchDataColumns>(std::vector<std::string>{"x", "y", "z"});
    const auto shared = std::make_shared<const std::string>("  kept once  ");
    BatchDataRow fromTable(columns);
    fromTable.set(2, "zed");
    // Nine characters from index 2 cut the surrounding spaces off and leave "kept once".
    fromTable.setShared(0, shared, std::string_view(*shared).substr(2, 9));
    // A long value is replaced by a shorter one, so leftovers of the first would show up in the
    // comparison.
    fromTable.set(1, "a much longer value than before");
    fromTable.set(1, "why");

    const BatchDataRow byHand = {{"z", "zed"}, {"y", "why"}, {"x", "kept once"}};
    EXPECT_EQ(fromTable, byHand);
    EXPECT_EQ(fromTable, BatchDataRow(std::map<std::string, std::string>{
                             {"x", "kept once"}, {"y", "why"}, {"z", "zed"}}));
    EXPECT_NE(fromTable, (BatchDataRow{{"z", "zed"}, {"y", "why"}}));
    EXPECT_NE(fromTable, (BatchDataRow{{"z", "zed"}, {"y", "why"}, {"x", "kept"}}));
    // A row holding an empty value differs from a row holding none.
    EXPECT_NE((BatchDataRow{{"x", ""}}), BatchDataRow());
    EXPECT_EQ(fromTable.toMap(),
              (std::map<std::string, std::string>{{"x", "kept once"}, {"y", "why"}, {"z", "zed"}}));
}

// Compares addresses, not just text: rows given the same shared string must refer to its 4096
// characters rather than hold their own, and copying a row keeps that.
TEST(BatchDataRow, ValuesOfASharedStringPointIntoIt)
{
    const auto columns = std::make_shared<const BatchDataColumns>(std::vector<std::string>{"n"});
    const auto shared = std::make_shared<const std::string>(std::string(4096, 'v'));
    std::vector<BatchDataRow> rows;
    for (int i = 0; i < 3; ++i) {
        rows.emplace_back(columns).setShared(0, shared);
    }
    for (const BatchDataRow& row : rows) {
        EXPECT_EQ(row.at("n").data(), shared->data());
        EXPECT_EQ(row.at("n").size(), shared->size());
    }
    const BatchDataRow copy = rows.front();
    EXPECT_EQ(copy.at("n").data(), shared->data());
}

} // namespace
} // namespace orvane
