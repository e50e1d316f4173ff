#include "support/HostileDataTables.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "core/docx/DocxPackage.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orvane {
namespace {

// The sentence the file's reader refuses it with; empty when it reads.
std::string sentenceOfReading(const test::HostileDataTable& table)
{
    try {
        switch (table.reader) {
        case test::DataTableReader::xlsx:
            (void)XLSXWorkbookReader::read(table.bytes, "hostile.xlsx");
            break;
        case test::DataTableReader::docx:
            (void)DocxPackage::fromArchive(table.bytes);
            break;
        case test::DataTableReader::delimitedText:
            (void)BatchFormEngine::parseDelimitedText(table.bytes, test::hostileTextSourceName,
                                                      U',');
            break;
        }
    } catch (const Error& error) {
        return error.what();
    }
    return {};
}

// Workbooks, Word files and delimited texts that keep far more than their size within every
// archive limit: each is refused by its reader's budget within 512 MB, in a process of its own so
// that the peak memory is the read's own.
TEST(HostileDataTablesDeathTest, ReadersRefuseWhatWouldKeepFarMoreThanTheFileHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 512 * 1024;
    const auto tables = test::hostileDataTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].name);
        EXPECT_EXIT(test::exitWithinMemory(
                        [&] {
                            const std::string sentence = sentenceOfReading(tables[i]);
                            // Shown by the failure, which gives the child's output.
                            std::fprintf(stderr, "answer: %s\n", sentence.c_str());
                            return sentence == tables[i].refusal;
                        },
                        boundKilobytes),
                    testing::ExitedWithCode(0), "");
    }
}

// The same archive shapes, small: within their budgets, they read.
TEST(HostileDataTables, SmallVersionsOfTheArchiveShapesRead)
{
    for (const auto& table : test::hostileDataTables(100)) {
        if (table.reader == test::DataTableReader::delimitedText) {
            continue;
        }
        SCOPED_TRACE(table.name);
        EXPECT_EQ(sentenceOfReading(table), "");
    }
}

// Tiny cells keep many times their bytes; a table of them within the budget still reads whole.
TEST(HostileDataTables, ATableOfTinyCellsWithinItsBudgetReads)
{
    std::string text = "a,b\n";
    constexpr std::size_t rows = 500'000;
    for (std::size_t i = 0; i < rows; ++i) {
        text += "1,2\n";
    }
    const auto table = BatchFormEngine::parseDelimitedText(text, "tiny.csv", U',');
    EXPECT_EQ(table.rows.size(), rows);
}

} // namespace
} // namespace orvane
