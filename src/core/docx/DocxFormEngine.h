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
};
ScanResult scan(std::string_view documentXML);

// Field id to profile field id; fields without a candidate are absent. A check box pairs with no
// profile field (none holds a truth value).
std::map<std::string, std::string> suggestProfileMappings(const std::vector<DocxFormField>& fields);
// The same fields in order; a non-empty profile value replaces the field's value. A check box
// never takes one; a drop-down takes one only when it names one of the list items given for it
// (the template's own, in the overload that takes it), and then shows that item.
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

// The filled DOCX bytes: every template field whose id is among `fields` is written, also when
// its value is empty. Throws the ZIP writer's error.
std::string filledDocxData(const DocxFormTemplate& docxTemplate,
                           const std::vector<DocxFormField>& fields);
// filledDocxData written as one atomic file write.
void writeFilledDocx(const DocxFormTemplate& docxTemplate, const std::vector<DocxFormField>& fields,
                     const std::filesystem::path& url);

} // namespace orvane::DocxFormEngine
