// Prints what the scanner sees of one PDF form as JSON on standard output: the identity facts a
// curated catalogue template needs (computed exactly as the scan computes them) and every widget
// field with its page, rectangle, kind and maximum length. scripts/curate-form-semantics reads it;
// nothing in the program runs it.

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace orvane;
    if (argc != 2) {
        std::cerr << "usage: curated_form_facts FORM.pdf\n";
        return 2;
    }
    try {
        const auto document = PdfDocument::open(argv[1]);
        const auto catalogue =
            CuratedFormSemanticsStore::load().value_or(CuratedFormSemanticsCatalog{});
        const auto scanned = PDFFormScanner::scanWithWidgets(document, catalogue);
        const auto& fields = scanned.fields;
        std::vector<std::string> names;
        Json list = Json::array();
        for (const auto& field : fields) {
            names.push_back(field.fieldName);
            Json entry = {
                {"fieldName", field.fieldName},
                {"kind", std::string(kindCaseName(field.kind.type))},
                {"pageIndex", field.pageIndex},
                {"rect", {field.bounds.x, field.bounds.y, field.bounds.width, field.bounds.height}},
                {"displayName", field.displayName},
                {"verified", field.hasVerifiedCuratedSemantics},
            };
            if (field.maxLength) {
                entry["maxLength"] = *field.maxLength;
            }
            if (field.onStateName) {
                entry["onStateName"] = *field.onStateName;
            }
            list.push_back(std::move(entry));
        }
        const auto formID = scanned.curatedTemplate ? std::optional(scanned.curatedTemplate->formID)
                                                    : FormIdentifier::identify(document);
        const Json facts = {
            {"formID", formID ? Json(*formID) : Json(nullptr)},
            {"pdfSHA256", CuratedFormSemanticsStore::sha256(document.bytes())},
            {"pageCount", document.pageCount()},
            {"fieldCount", names.size()},
            {"fieldSetSHA256", CuratedFormSemanticsStore::fieldSetFingerprint(names)},
            {"fields", std::move(list)},
        };
        std::cout << JsonText::write(facts) << '\n';
    } catch (const std::exception& error) {
        std::cerr << "curated_form_facts: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
