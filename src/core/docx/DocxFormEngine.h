#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/docx/DocxFormTemplate.h"
#include "core/profiles/FormProfile.h"

// Word forms: detection of fillable places in word/document.xml, profile matching, filling and
// writing. Stateless; every function may run on any thread.
namespace orvane::DocxFormEngine {

constexpr std::string_view errorDomain = "OrvaneAIForms.DocxFormEngine";

// Throws the file error, the ZIP errors of "OrvaneAIForms.DocxZip", or "The DOCX file does not
// contain a readable word/document.xml." A document without fillable places is not an error.
DocxFormTemplate load(const std::filesystem::path& url);
DocxFormTemplate load(std::string_view archive, const std::filesystem::path& sourceURL);

struct ScanResult {
    std::vector<DocxFormField> fields;
    std::map<std::string, DocxFieldAnchor> anchors;
    std::vector<DocxUnfillablePlace> unfillable;
};
ScanResult scan(std::string_view documentXML);
// What the rest of the package tells about the main part's places.
struct ScanContext {
    // The glossary's placeholder texts by docPart name: a control showing the text its
    // placeholder reference names holds no value.
    std::map<std::string, std::string, std::less<>> placeholderTexts;
    // Enforced document protection: with forms editing only controls are places; read-only
    // leaves only what lies in a permitted range (w:permStart to w:permEnd).
    enum class Protection { none, forms, readOnly };
    Protection protection = Protection::none;
};
ScanResult scan(std::string_view documentXML, const ScanContext& context);
// The context of the package's main part, read from its glossary and settings parts.
ScanContext scanContext(const DocxPackage& package, std::string_view mainPart);

// Field id to profile field id; fields without a candidate are absent. A check box pairs with no
// profile field (none holds a truth value).
std::map<std::string, std::string> suggestProfileMappings(const std::vector<DocxFormField>& fields);
// The same, reading also the headings each place stands under: none for a place under a heading
// that names another party ("Emergency contact", a table's "Seller" row).
std::map<std::string, std::string> suggestProfileMappings(const DocxFormTemplate& docxTemplate,
                                                          const std::vector<DocxFormField>& fields);
// A profile value the profile does not write by itself: the place's label names it only among
// other words, or the place holds another value already. The value is in the place's own kind.
struct DocxProfileProposal {
    std::string fieldID;
    std::string profileFieldID;
    std::string value;
    bool operator==(const DocxProfileProposal&) const = default;
};
struct DocxProfileFill {
    std::vector<DocxFormField> fields;
    std::vector<DocxProfileProposal> proposals;
};
// The fields in order, a profile value written into each empty place whose label names that
// value whole (the profile field's id or one of its aliases); every other match is a proposal.
// A place whose label names another party (spouse, employer, emergency contact…) takes nothing;
// with the template, neither does a place under a heading that names one. A label that is not
// the value's own name ("Region" for a state) gets a proposal.
// A check box takes nothing; a drop-down only one of its list items.
DocxProfileFill profileFill(const std::vector<DocxFormField>& fields,
                            const FormProfileValueSet& profile,
                            const std::map<std::string, std::vector<std::string>>& listItemsByID);
DocxProfileFill profileFill(const DocxFormTemplate& docxTemplate,
                            const std::vector<DocxFormField>& fields,
                            const FormProfileValueSet& profile);
// profileFill's fields, without the proposals; without list items no drop-down takes a value.
std::vector<DocxFormField> filledFields(const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile);
std::vector<DocxFormField> filledFields(const DocxFormTemplate& docxTemplate,
                                        const std::vector<DocxFormField>& fields,
                                        const FormProfileValueSet& profile);
std::vector<DocxFormField>
filledFields(const std::vector<DocxFormField>& fields, const FormProfileValueSet& profile,
             const std::map<std::string, std::vector<std::string>>& listItemsByID);
// Field id to a display name that is unique within the form ("Name #1", "Name #2").
std::map<std::string, std::string> displayNamesByID(const std::vector<DocxFormField>& fields);

// The filled DOCX bytes, and the fields given a new value that the written file does not show
// in their places, so that no caller reports such a value as written: the bytes are read back
// as load reads a package and each value looked for in the text of every place it went to.
// Throws the ZIP writer's error, or the reader's when the written file does not read back.
struct DocxFilledDocument {
    std::string data;
    std::vector<std::string> unplacedFieldIDs;
    // Bound controls given a new value whose custom XML node could not be written (a store item
    // naming no part, a path that does not resolve): every control bound to that node shows the
    // value and keeps its binding, but the bound data keeps its old value, which Word may show.
    std::vector<std::string> unboundFieldIDs;
};
DocxFilledDocument filledDocx(const DocxFormTemplate& docxTemplate,
                              const std::vector<DocxFormField>& fields);
// The filled DOCX bytes: every template field whose id is among `fields` is written, also when
// its value is empty. Throws the ZIP writer's error.
std::string filledDocxData(const DocxFormTemplate& docxTemplate,
                           const std::vector<DocxFormField>& fields);
// filledDocxData written as one atomic file write.
void writeFilledDocx(const DocxFormTemplate& docxTemplate, const std::vector<DocxFormField>& fields,
                     const std::filesystem::path& url);

} // namespace orvane::DocxFormEngine
