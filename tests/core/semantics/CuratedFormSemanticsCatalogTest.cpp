/*
 * Checks which JSON texts the curated form semantics decoder accepts, comparing only whether a
 * catalogue comes out. The texts are put together from lists of members: a case changes a complete
 * list through with, without or plus, withMapping and withTemplate carry the change up into a
 * whole catalogue, and object writes it out. Because values are raw JSON text, cases can hold
 * repeated keys, out-of-range numbers and broken strings. The second test cuts the complete
 * catalogue at each length short of its end.
 */
#include "core/semantics/CuratedFormSemanticsCatalog.h"

#include "core/semantics/CuratedFormSemanticsStore.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

namespace {

using CuratedFormSemanticsStore::decode;

// Members written out by hand, so that keys can repeat and values can be any text.
using Members = std::vector<std::pair<std::string, std::string>>;

// Writes the members in their given order and escapes nothing, so a text value must bring its own
// quotes and a key may hold a JSON escape.
std::string object(const Members& members)
{
    std::string text = "{";
    for (const auto& [key, value] : members) {
        // The size is 1 while only the opening brace is there, which keeps the comma off the first
        // member: a with 1 and b with 2 give {"a":1,"b":2}.
        if (text.size() > 1) {
            text += ",";
        }
        text += "\"" + key + "\":" + value;
    }
    return text + "}";
}

// Gives the optional keys as well as the required ones. These lists are globals built from one
// another, and globals of one file are initialised in the order they are defined, so each must
// stay above the lists that use it.
const Members fullMapping = {
    {"fieldName", R"("topmostSubform[0].Page1[0].f1_01[0]")"},
    {"displayName", R"("Name")"},
    {"profileFieldID", R"("full_name")"},
    {"semanticKind", R"("profile")"},
    {"confidence", "0.95"},
    {"source", R"("form layout")"},
    {"note", R"("n")"},
    {"helpText", R"("Enter the name shown on your income tax return.")"},
    {"formatHint", R"("f")"},
    {"example", R"("Jordan A. Rivera")"},
    {"condition", R"("c")"},
};
// Holds just the required keys of a mapping. Its confidence is written as an integer, which must
// pass as a number too.
const Members bareMapping = {
    {"fieldName", R"("f2")"},
    {"displayName", R"("Second")"},
    {"confidence", "1"},
    {"source", R"("s")"},
};
// Puts the bare mapping before the full one, so a defect in the full mapping lies behind a good
// one and is found only if the decoder reads on.
const Members fullTemplate = {
    {"formID", R"("w9")"},
    {"sourceName", R"("fw9.pdf")"},
    {"precisionAverageScore", "97.5"},
    {"officialURL", R"("https://www.irs.gov/pub/irs-pdf/fw9.pdf")"},
    {"revision", R"("Rev. March 2024")"},
    {"pdfSHA256", R"("2d42")"},
    {"pageCount", "6"},
    {"fieldCount", "23"},
    {"fieldSetSHA256", R"("ae0b")"},
    {"mappings", "[" + object(bareMapping) + "," + object(fullMapping) + "]"},
};
// The mapping list is required but may be empty.
const Members bareTemplate = {
    {"formID", R"("i9")"},
    {"sourceName", R"("i9.pdf")"},
    {"mappings", "[]"},
};
const Members fullCatalogue = {
    {"version", "1"},
    {"format", R"("orvane-curated-form-semantics")"},
    {"generatedBy", R"("curate")"},
    {"minimumPrecisionScore", "90"},
    {"templates", "[" + object(bareTemplate) + "," + object(fullTemplate) + "]"},
};

// Works on a copy, so the shared lists stay as they are. A key that is not in the list changes
// nothing and reports nothing; a case must name one that is there, or it tests the unchanged
// catalogue.
Members with(Members members, const std::string& key, std::string value)
{
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
        }
    }
    return members;
}

// Needed where a key is spelt another way: with the plain fieldName gone, a mapping can decode
// only if the escaped spelling is taken for the same key.
Members without(Members members, const std::string& key)
{
    std::erase_if(members, [&](const auto& member) { return member.first == key; });
    return members;
}

// Appends without looking for the same key, which is how cases write a key twice. The addition
// stands last in the text and is therefore the value that counts.
Members plus(Members members, const Members& more)
{
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

// The full catalogue with the full template's members replaced.
std::string withTemplate(const Members& semanticTemplate)
{
    // The given template goes second, behind a good one with another form id.
    return object(with(fullCatalogue, "templates",
                       "[" + object(bareTemplate) + "," + object(semanticTemplate) + "]"));
}

// The full catalogue with the full mapping's members replaced.
std::string withMapping(const Members& mapping)
{
    // Two layers are rebuilt here: the mapping goes into the full template's list, and
    // withTemplate puts that template into the catalogue.
    return withTemplate(
        with(fullTemplate, "mappings", "[" + object(bareMapping) + "," + object(mapping) + "]"));
}

TEST(CuratedFormSemanticsCatalog, DecodesOnlyWellFormedCatalogues)
{
    // Balanced brackets, 20,000 levels deep, used as the value of an unknown key. A decoder that
    // made a nested call for each level could run out of stack here.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    struct Case {
        // A view is enough because the names are string literals, which live as long as the
        // program.
        std::string_view name;
        std::string text;
        bool isCatalogue;
    };
    // Three rules settle the less obvious rows. A repeated key is judged by its last value, so
    // version "one" followed by 2 passes and a good score followed by true fails. Integer fields
    // take whole numbers in the signed 64-bit range however they are spelt: 6.0 and 1e2 pass, 6.5
    // fails, and 9223372036854775808 fails as one past the largest, while 9223372036854774784.0,
    // the largest double below it, passes. Plain numbers may exceed 64 bits or be too small for a
    // double, as 1e-400 is, but 1e400 has no finite double and fails.
    const std::vector<Case> cases = {
        {"every key given", object(fullCatalogue), true},
        {"no templates", object(with(fullCatalogue, "templates", "[]")), true},
        {"optional keys null",
         withMapping(plus(bareMapping, {{"profileFieldID", "null"},
                                        {"semanticKind", "null"},
                                        {"note", "null"},
                                        {"condition", "null"}})),
         true},
        {"optional template keys null",
         withTemplate(
             with(with(fullTemplate, "pageCount", "null"), "precisionAverageScore", "null")),
         true},
        {"unknown keys holding known names at every level",
         object(plus(
             with(fullCatalogue, "templates",
                  "[" +
                      object(plus(fullTemplate, {{"mappings2", R"([{"fieldName":1}])"},
                                                 {"extra", R"({"mappings":{"a":[null,{}]}})"}})) +
                      "]"),
             {{"comment", R"({"templates":[{"formID":null}],"version":"x"})"},
              {"list", R"([[1,"two",{"three":[true,false,null]}],{}])"},
              {"number", "1e300"}})),
         true},
        {"unknown key in a mapping holding a list",
         withMapping(plus(fullMapping, {{"reviewers", R"([["a"],{"fieldName":null}])"}})), true},
        {"unknown key nested far deeper than the catalogue",
         object(plus(fullCatalogue, {{"deep", deep}})), true},
        {"two templates of one form id",
         object(with(fullCatalogue, "templates",
                     "[" + object(fullTemplate) + "," + object(bareTemplate) + "," +
                         object(with(fullTemplate, "sourceName", R"("second.pdf")")) + "]")),
         true},
        {"bad template after the one asked for",
         object(with(fullCatalogue, "templates", "[" + object(fullTemplate) + R"(,{"formID":3}])")),
         false},
        {"repeated key keeps its last value",
         object(plus(fullCatalogue, {{"version", "7"}, {"format", R"("second")"}})), true},
        {"wrong value replaced by a repeat",
         object(plus(with(fullCatalogue, "version", R"("one")"), {{"version", "2"}})), true},
        {"bad template list replaced by a repeat",
         object(plus(with(fullCatalogue, "templates", R"([{"formID":3}])"),
                     {{"templates", "[" + object(fullTemplate) + "]"}})),
         true},
        {"bad mapping list replaced by a repeat",
         withTemplate(plus(with(fullTemplate, "mappings", "[1]"),
                           {{"mappings", "[" + object(bareMapping) + "]"}})),
         true},
        {"optional value nulled by a repeat",
         withMapping(plus(fullMapping, {{"note", "null"}, {"semanticKind", "null"}})), true},
        {"unknown kind replaced by a repeat",
         withMapping(plus(with(fullMapping, "semanticKind", R"("money")"),
                          {{"semanticKind", R"("date")"}})),
         true},
        {"good value spoilt by a repeat",
         object(plus(fullCatalogue, {{"minimumPrecisionScore", "true"}})), false},
        {"good template list spoilt by a repeat",
         object(plus(fullCatalogue, {{"templates", "{}"}})), false},
        {"required value nulled by a repeat", withMapping(plus(fullMapping, {{"source", "null"}})),
         false},
        {"escaped key and text",
         withMapping(plus(without(fullMapping, "fieldName"),
                          {{R"(fieldN\u0061me)", R"("caf\u00e9 \ud83d\ude00 \"q\" \\ \/")"}})),
         true},
        {"camel-case kind", withMapping(with(fullMapping, "semanticKind", R"("checkboxGroup")")),
         true},
        {"kind in other letter case",
         withMapping(with(fullMapping, "semanticKind", R"("Profile")")), false},
        {"kind as a number", withMapping(with(fullMapping, "semanticKind", "3")), false},
        {"integral float as an integer", withTemplate(with(fullTemplate, "pageCount", "6.0")),
         true},
        {"exponent as an integer", withTemplate(with(fullTemplate, "fieldCount", "1e2")), true},
        {"negative zero as an integer", withTemplate(with(fullTemplate, "pageCount", "-0.0")),
         true},
        {"fraction as an integer", withTemplate(with(fullTemplate, "pageCount", "6.5")), false},
        {"largest integer", withTemplate(with(fullTemplate, "pageCount", "9223372036854775807")),
         true},
        {"smallest integer", withTemplate(with(fullTemplate, "pageCount", "-9223372036854775808")),
         true},
        {"integer one past the largest",
         withTemplate(with(fullTemplate, "pageCount", "9223372036854775808")), false},
        {"integer one below the smallest",
         withTemplate(with(fullTemplate, "pageCount", "-9223372036854775809")), false},
        {"float below the smallest integer",
         withTemplate(with(fullTemplate, "pageCount", "-9223372036854777856")), false},
        {"largest float below two to the 63rd",
         object(with(fullCatalogue, "version", "9223372036854774784.0")), true},
        {"two to the 63rd as a float",
         object(with(fullCatalogue, "version", "9223372036854775808.0")), false},
        {"largest unsigned as an integer",
         object(with(fullCatalogue, "minimumPrecisionScore", "18446744073709551615")), false},
        {"negative integer", object(with(fullCatalogue, "version", "-5")), true},
        {"negative zero integer", object(with(fullCatalogue, "version", "-0")), true},
        {"number too small for a double", withMapping(with(fullMapping, "confidence", "1e-400")),
         true},
        {"unknown key nested a thousand levels deep",
         object(plus(fullCatalogue, {{"deep", std::string(1020, '[') + std::string(1020, ']')}})),
         true},
        {"integer as a number", withMapping(with(fullMapping, "confidence", "-3")), true},
        {"largest unsigned as a number",
         withMapping(with(fullMapping, "confidence", "18446744073709551615")), true},
        {"integer beyond 64 bits as a number",
         withMapping(with(fullMapping, "confidence", "123456789012345678901234567890")), true},
        {"huge number", withMapping(with(fullMapping, "confidence", "1e308")), true},
        {"number beyond the double range", withMapping(with(fullMapping, "confidence", "1e400")),
         false},
        {"number as text", withMapping(with(fullMapping, "confidence", R"("0.9")")), false},
        {"text as a number", withMapping(with(fullMapping, "displayName", "5")), false},
        {"boolean as text", withMapping(with(fullMapping, "note", "false")), false},
        {"object as text", withMapping(with(fullMapping, "helpText", R"({"a":"b"})")), false},
        {"list as text", withMapping(with(fullMapping, "example", R"(["a"])")), false},
        {"list as a number", withTemplate(with(fullTemplate, "precisionAverageScore", "[1]")),
         false},
        {"null in the template list",
         object(with(fullCatalogue, "templates", "[null," + object(fullTemplate) + "]")), false},
        {"list in the mapping list",
         withTemplate(with(fullTemplate, "mappings", "[[" + object(fullMapping) + "]]")), false},
        {"text in the mapping list", withTemplate(with(fullTemplate, "mappings", R"(["f1"])")),
         false},
        {"mapping list as an object",
         withTemplate(with(fullTemplate, "mappings", object(fullMapping))), false},
        {"byte order mark", "\xEF\xBB\xBF" + object(fullCatalogue), true},
        {"surrounding white space", " \n\t" + object(fullCatalogue) + "\r\n ", true},
        {"empty text", "", false},
        {"only white space", "  \n", false},
        {"root null", "null", false},
        {"root list", "[" + object(fullCatalogue) + "]", false},
        {"root number", "1", false},
        {"root text", R"("catalogue")", false},
        {"root boolean", "true", false},
        {"empty object", "{}", false},
        {"text after the catalogue", object(fullCatalogue) + " x", false},
        {"second catalogue", object(fullCatalogue) + object(fullCatalogue), false},
        {"comment", "/* c */" + object(fullCatalogue), false},
        {"trailing comma", object(fullCatalogue).insert(object(fullCatalogue).size() - 1, ","),
         false},
        {"unescaped control character", withMapping(with(fullMapping, "note", "\"a\nb\"")), false},
        {"invalid UTF-8 in text", withMapping(with(fullMapping, "note", "\"\xC3\x28\"")), false},
        {"lone surrogate escape", withMapping(with(fullMapping, "note", R"("\ud800")")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The unknown-key rows hide known names such as formID and fieldName, with wrong types,
        // inside values that are to be ignored. Reading those as part of the catalogue would make
        // this check fail.
        EXPECT_EQ(decode(c.text).has_value(), c.isCatalogue);
    }
}

TEST(CuratedFormSemanticsCatalog, EveryTruncationIsRefused)
{
    // This text must end with the closing brace of the root. With white space after it, a prefix
    // lacking just that space would be a complete catalogue and the test would fail.
    const std::string text = object(fullCatalogue);
    // Length 0 covers the empty text, and stopping below the size leaves out the complete one.
    for (std::size_t length = 0; length < text.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(decode(std::string_view(text).substr(0, length)));
    }
}

} // namespace
} // namespace orvane
