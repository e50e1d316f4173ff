/*
 * Checks that field values of awkward shape survive export and import: several selections in a
 * list, text that looks like a list, on-states with an empty name and buttons whose /Opt texts
 * repeat. A typical test builds one small PDF twice in memory, filled and blank, and scans both.
 * The filled scan is exported, the data is imported against the blank one and applied to it, and
 * the values are compared by field ID. That works because both PDFs come from the same builder
 * function with the same layout. Hand-written FDF and XFDF cover input the exporter itself does
 * not produce.
 */
#include "core/common/ListSelections.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/pdf/PdfDocument.h"

#include "ExchangeCalls.h"
#include "SampleForm.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Format = PDFFieldExchangeFormat;

constexpr Format allFormats[] = {Format::fdf, Format::xfdf, Format::csv, Format::json};

// Picks the widget at position `widget` among the fields called `name`, since a radio group or
// check box yields one field per widget under the same name. The reference points into `fields`,
// so the vector must outlive it: do not pass a temporary and keep the result.
const PDFFormField& named(const std::vector<PDFFormField>& fields, const std::string& name,
                          std::size_t widget = 0)
{
    for (const auto& field : fields) {
        // The name is tested first, so `widget` counts down on matching fields alone. With widget
        // = 1 the first match compares 1 with 0 and leaves 0, and the second match is returned.
        if (field.fieldName == name && widget-- == 0) {
            return field;
        }
    }
    throw std::out_of_range(name);
}

// A list box of another library's pre-filled forms: multi-select, two selections in /V, beside a
// text field and a second, empty multi-select list.
std::vector<PDFFormField> scannedListForm(std::vector<std::string> selections)
{
    B b;
    b.page();
    b.textField({.name = "note", .value = "n"});
    b.choiceField({.name = "cities",
                   .rect = {72, 500, 272, 580},
                   .isCombo = false,
                   .options = {{.label = "San Francisco"},
                               {.label = "S\u00e3o Paulo"},
                               {.exportValue = "TYO", .label = "Tokyo"}},
                   .selections = std::move(selections),
                   .flags = B::multiSelect});
    b.choiceField({.name = "empty_list",
                   .rect = {300, 500, 500, 580},
                   .isCombo = false,
                   .options = {{.label = "a"}, {.label = "b"}},
                   .flags = B::multiSelect});
    return PDFFormScanner::scan(PdfDocument::fromBytes(b.build()), test::shippedCatalogue());
}

TEST(FieldDataSelections, ReadingKeepsEverySelection)
{
    const auto fields = scannedListForm({"San Francisco", "S\u00e3o Paulo"});
    const auto& list = named(fields, "cities");
    EXPECT_TRUE(list.isMultiSelect);
    EXPECT_EQ(list.selections(), (std::vector<std::string>{"San Francisco", "S\u00e3o Paulo"}));
    // `value` is a single string, so several selections are held in it as a JSON array;
    // selections() takes them apart again.
    EXPECT_EQ(list.value, "[\"San Francisco\",\"S\u00e3o Paulo\"]");
    EXPECT_TRUE(named(fields, "empty_list").selections().empty());
}

TEST(FieldDataSelections, EveryFormatCarriesEverySelection)
{
    struct Case {
        std::vector<std::string> selections;
    };
    // The second case lists its selections in another order than the options, so sorting them
    // anywhere on the way would fail the test. The last one has no selection and must come back as
    // none.
    const Case cases[] = {{{"San Francisco", "S\u00e3o Paulo"}},
                          {{"S\u00e3o Paulo", "TYO", "San Francisco"}},
                          {{"TYO"}},
                          {{}}};
    const auto blank = scannedListForm({});
    for (const auto& c : cases) {
        const auto fields = scannedListForm(c.selections);
        // Stops here if the scan already lost a selection; otherwise both sides of the comparison
        // below could be wrong in the same way.
        ASSERT_EQ(named(fields, "cities").selections(), c.selections);
        for (const auto format : allFormats) {
            SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format) + " " +
                         std::to_string(c.selections.size()));
            const auto data = test::exportAny(fields, format);
            const auto result = test::importAny(data, format, blank);
            EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
            EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                      test::valuesByID(fields));
        }
    }
}

TEST(FieldDataSelections, FDFAndXFDFWriteSelectionsInTheirOwnShapes)
{
    const auto fields = scannedListForm({"San Francisco", "TYO"});
    const auto fdf = PDFFieldDataExchange::fdfData(fields);
    // Selections are written by export value, (TYO) and not (Tokyo), as one PDF array.
    EXPECT_NE(fdf.find("<< /T (cities) /V [ (San Francisco) (TYO) ] >>"), std::string::npos) << fdf;
    // A list without a selection has no value, not "()".
    EXPECT_NE(fdf.find("<< /T (empty_list) >>"), std::string::npos) << fdf;
    const auto xfdf = PDFFieldDataExchange::xfdfData(fields);
    EXPECT_NE(xfdf.find("<value>San Francisco</value><value>TYO</value></field>"),
              std::string::npos)
        << xfdf;
    EXPECT_NE(xfdf.find("name=\"empty_list\" type=\"choice\"></field>"), std::string::npos) << xfdf;
}

TEST(FieldDataSelections, AFieldOfOneValueTakesTheFirstOfSeveral)
{
    const auto blank = scannedListForm({});
    const auto result =
        test::importAny(test::fdfFile("<< /T (note) /V [(first) (second)] >>"), Format::fdf, blank);
    // `values` is keyed by field name and is read before anything is applied, so this checks the
    // import's own choice: the array's second item is dropped, and the value does not become a
    // joined list.
    EXPECT_EQ(result.values.at("note"), "first");
    const auto xfdf = test::importAny(
        "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields><field name=\"note\"><value>first"
        "</value><value>second</value></field></fields></xfdf>",
        Format::xfdf, blank);
    EXPECT_EQ(xfdf.values.at("note"), "first");
}

TEST(FieldDataSelections, ListSelectionsFormReadsBackExactly)
{
    // The last list holds the characters that could break the joined form: a leading bracket,
    // quotes, a backslash, a line feed and an empty item. The first has no items and must come
    // back as no items, not as one empty text.
    const std::vector<std::vector<std::string>> lists = {
        {}, {"a"}, {"a", "b"}, {"[\"x\"", "q\"uote", "back\\slash", "line\nfeed", ""}};
    for (const auto& list : lists) {
        EXPECT_EQ(ListSelections::split(ListSelections::joined(list)), list);
    }
    // An option that reads as an array is still that option.
    const std::vector<std::string> options = {"[\"a\",\"b\"]"};
    // With the options given, a match of the whole text wins over reading it as an array. Without
    // them the same text would split into a and b, as the loop above shows for that pair.
    EXPECT_EQ(ListSelections::split("[\"a\",\"b\"]", options), options);
}

// A list's one selection whose text only reads as an array (its items are no options) stays one
// selection when read and through every format.
TEST(FieldDataSelections, ATextThatReadsAsAnArrayIsOneSelection)
{
    const auto form = [](std::optional<std::string> value) {
        B b;
        b.page();
        b.choiceField(
            {.name = "cities",
             .rect = {72, 500, 272, 580},
             .isCombo = false,
             .options = {{.label = "San Francisco"}, {.exportValue = "TYO", .label = "Tokyo"}},
             .value = std::move(value),
             .flags = B::multiSelect});
        return PDFFormScanner::scan(PdfDocument::fromBytes(b.build()), test::shippedCatalogue());
    };
    const std::string literal = "[\"x\",\"y\"]";
    const auto fields = form(literal);
    // The text is a valid array, but neither x nor y is an option here (those are San Francisco
    // and TYO), so it is kept whole. Splitting it would invent two selections the form never had.
    ASSERT_EQ(named(fields, "cities").selections(), std::vector<std::string>{literal});
    // The form's options in the joined form are still several selections.
    EXPECT_EQ(
        ListSelections::split("[\"San Francisco\",\"TYO\"]", {{"San Francisco", "TYO"}}).size(),
        2U);
    const auto blank = form(std::nullopt);
    for (const auto format : allFormats) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = test::importAny(test::exportAny(fields, format), format, blank);
        ASSERT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        const auto applied = PDFFieldDataExchange::applying(result, blank);
        EXPECT_EQ(named(applied, "cities").selections(), std::vector<std::string>{literal});
    }
}

// OpenOffice's radio buttons and check boxes: appearance states "/Off" and "/" (the empty name).
std::string emptyOnStateForm(bool radioOn, bool boxOn)
{
    // Sets /AS, the state a widget shows. "/AS /" is a slash followed by no characters, which PDF
    // reads as the name of length zero, and it matches the appearance stored under "".
    const auto widget = [](B::Rect rect, bool on) {
        return B::Widget{.rect = rect,
                         .entries = on ? "/AS /" : "/AS /Off",
                         .appearances = {{"", "0 0 1 rg 0 0 10 10 re f"}, {"Off", "q Q"}}};
    };
    B b;
    b.page();
    // /V and the first button's /AS are switched together by `radioOn`, so the field and its
    // widget agree. The second button has the ordinary state "Other" and stays off in both
    // variants.
    b.field({.name = "gender",
             .entries = std::string("/FT /Btn /Ff 49152") + (radioOn ? " /V /" : " /V /Off"),
             .kids = {{.widget = widget({72, 600, 84, 612}, radioOn)},
                      {.widget = B::Widget{.rect = {100, 600, 112, 612},
                                           .entries = "/AS /Off",
                                           .appearances = {{"Other", "0 0 1 rg 0 0 10 10 re f"},
                                                           {"Off", "q Q"}}}}}});
    b.field({.name = "agree",
             .entries = std::string("/FT /Btn") + (boxOn ? " /V /" : " /V /Off"),
             .widget = widget({72, 560, 84, 572}, boxOn)});
    return b.build();
}

TEST(FieldDataSelections, AnEmptyOnStateIsAValue)
{
    const auto blank = PDFFormScanner::scan(PdfDocument::fromBytes(emptyOnStateForm(false, false)),
                                            test::shippedCatalogue());
    const auto filled = PDFFormScanner::scan(PdfDocument::fromBytes(emptyOnStateForm(true, true)),
                                             test::shippedCatalogue());
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[0].value, "Yes");
    // The value says on or off and the state name is kept apart from it, so an empty name does not
    // mean that the button is off or has no on-state.
    EXPECT_EQ(filled[0].onStateName, "");
    EXPECT_EQ(filled[2].value, "Yes");
    for (const auto format : allFormats) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = test::importAny(test::exportAny(filled, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(filled));
        // And off comes back off.
        const auto off = test::importAny(test::exportAny(blank, format), format, filled);
        // Applied to the filled form, so that Off has to replace Yes; on the blank form this would
        // pass even if the import did nothing.
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(off, filled)),
                  test::valuesByID(blank));
    }
    const auto fdf = PDFFieldDataExchange::fdfData(filled);
    // The lone slash before the blank is the empty name. Leaving /V out instead would lose the
    // choice, as a list without a selection is written that way.
    EXPECT_NE(fdf.find("<< /T (gender) /V / >>"), std::string::npos) << fdf;
    EXPECT_NE(fdf.find("<< /T (agree) /V / >>"), std::string::npos) << fdf;
    // pdftk writes the on-state as the empty name too.
    const auto byPdftk = test::importAny(
        test::fdfFile("<< /T (gender) /V / >> << /T (agree) /V / >>"), Format::fdf, blank);
    EXPECT_TRUE(byPdftk.isSafeToApply()) << byPdftk.firstErrorMessage().value_or("");
    EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(byPdftk, blank)),
              test::valuesByID(filled));
}

// Radio buttons whose on-states are positions and whose /Opt entries all read "Yes".
std::string repeatedOptionsForm(std::optional<std::string> selected)
{
    B b;
    b.page();
    b.radioGroup({.name = "answer",
                  .buttons = {{.rect = {72, 600, 84, 612}, .onState = "0"},
                              {.rect = {100, 600, 112, 612}, .onState = "1"},
                              {.rect = {128, 600, 140, 612}, .onState = "2"}},
                  .selected = std::move(selected),
                  .extra = "/Opt [(Yes) (Yes) (Yes)]"});
    return b.build();
}

TEST(FieldDataSelections, RepeatedOptionsNameTheButtonByItsOnState)
{
    const auto blank = PDFFormScanner::scan(PdfDocument::fromBytes(repeatedOptionsForm({})),
                                            test::shippedCatalogue());
    const auto filled = PDFFormScanner::scan(PdfDocument::fromBytes(repeatedOptionsForm("2")),
                                             test::shippedCatalogue());
    ASSERT_EQ(filled.size(), 3u);
    ASSERT_EQ(filled[2].value, "Yes");
    // The export names the button by its state, /2, because the text (Yes) would fit three
    // buttons.
    EXPECT_NE(PDFFieldDataExchange::fdfData(filled).find("/V /2 >>"), std::string::npos);
    for (const auto format : allFormats) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = test::importAny(test::exportAny(filled, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(filled));
    }
    // "Yes" names all three: reported, and nothing moves.
    for (const auto& [data, format] :
         {std::pair{test::fdfFile("<< /T (answer) /V (Yes) >>"), Format::fdf},
          std::pair{std::string("<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields><field "
                                "name=\"answer\"><value>Yes</value></field></fields></xfdf>"),
                    Format::xfdf}}) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        // Imported against the filled form, where the third button is on, so a move of the
        // selection would show in the comparison below.
        const auto result = test::importAny(data, format, filled);
        ASSERT_FALSE(result.isSafeToApply());
        EXPECT_EQ(result.firstErrorMessage(),
                  "The value \"Yes\" names several buttons of this radio group by their export "
                  "value. Give the on-state of one button.");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, filled)),
                  test::valuesByID(filled));
    }
}

// One check box of two widgets, on-states "/0" and "/1", /Opt [(1) (2)].
std::string optionCheckBoxForm(std::optional<int> on)
{
    // `on == index` compares an optional with a number: an empty one equals none, so both widgets
    // are off. With on = 1 the first widget gets /AS /Off and the second /AS /1, in line with the
    // field's /V /1.
    const auto widget = [&](B::Rect rect, int index) {
        const std::string state = std::to_string(index);
        return B::Widget{.rect = rect,
                         .entries = on == index ? "/AS /" + state : std::string("/AS /Off"),
                         .appearances = {{state, "0 0 1 rg 0 0 10 10 re f"}, {"Off", "q Q"}}};
    };
    B b;
    b.page();
    b.field({.name = "kind",
             .entries = "/FT /Btn /Opt [(1) (2)] /V " +
                        (on ? "/" + std::to_string(*on) : std::string("/Off")),
             .kids = {{.widget = widget({72, 600, 84, 612}, 0)},
                      {.widget = widget({100, 600, 112, 612}, 1)}}});
    return b.build();
}

TEST(FieldDataSelections, CheckBoxOptionsFollowTheRadioGroupRule)
{
    const auto blank = PDFFormScanner::scan(PdfDocument::fromBytes(optionCheckBoxForm({})),
                                            test::shippedCatalogue());
    const auto filled = PDFFormScanner::scan(PdfDocument::fromBytes(optionCheckBoxForm(1)),
                                             test::shippedCatalogue());
    ASSERT_EQ(filled.size(), 2u);
    ASSERT_EQ(filled[0].value, "Off");
    ASSERT_EQ(filled[1].value, "Yes");
    // The second widget has state 1, and entry 1 of /Opt, counted from 0, is (2). The two entries
    // differ, so the text is enough to name the widget, unlike the repeated "Yes" of the radio
    // group.
    EXPECT_NE(PDFFieldDataExchange::fdfData(filled).find("<< /T (kind) /V (2) >>"),
              std::string::npos);
    for (const auto format : allFormats) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        const auto result = test::importAny(test::exportAny(filled, format), format, blank);
        EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
        EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(result, blank)),
                  test::valuesByID(filled));
    }
    // A state name names the widget of that state alone.
    const auto byState =
        test::importAny(test::fdfFile("<< /T (kind) /V /1 >>"), Format::fdf, blank);
    // The digits overlap here: as a state, 1 is the second widget, while as an /Opt text it would
    // be the first. Turning on the second widget shows that the name /1 is looked up among the
    // states.
    EXPECT_EQ(test::valuesByID(PDFFieldDataExchange::applying(byState, blank)),
              test::valuesByID(filled));
}

} // namespace
} // namespace orvane
