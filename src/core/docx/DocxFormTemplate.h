#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/docx/DocxFormField.h"
#include "core/docx/DocxPackage.h"

namespace orvane {

// Where a field lives in the document text: the exact markup that filling rewrites. Every text
// is a substring of the template's documentXML.
struct DocxFieldAnchor {
    enum class Kind { contentControl, token, underline, styledUnderlineRun, tableCell };

    Kind kind = Kind::token;
    // The control, token, label-and-underscores, run or cell markup.
    std::string original;
    // Where `original` starts in documentXML. Every place but a token is filled there alone, so
    // that identical blanks keep values of their own; a token fills every copy of its text.
    std::size_t offset = 0;
    DocxFormFieldKind fieldKind = DocxFormFieldKind::contentControlText;
    std::string loadedValue;
    // underline: the label as found, with its colon and spaces. A control holding one underscore
    // blank: the blank's label and, in `blank`, the label-and-underscores its value replaces.
    std::string labelPrefix;
    std::string blank;
    // The same place written again for older readers (a text box's VML fallback): filled with
    // the same value, never a field of its own.
    std::vector<DocxFieldAnchor> copies;
    // contentControl only: its kind, and the value it was loaded with (a control given that
    // value again is written back as it was).

    bool operator==(const DocxFieldAnchor&) const = default;
};

// A control the form offers no field for, and why: its text is kept as it is in every export.
struct DocxUnfillablePlace {
    enum class Reason {
        // It holds table cells (a table, a repeating section's row) none of which is a blank:
        // one value would replace them all.
        cellsWithoutBlank,
    };
    std::string name;
    Reason reason = Reason::cellsWithoutBlank;
    bool operator==(const DocxUnfillablePlace&) const = default;
};

// A loaded Word form. Only DocxFormEngine::load makes one; package, documentXML and anchors
// belong to the engine and are kept as read so the same template can be filled many times.
struct DocxFormTemplate {
    std::filesystem::path sourceURL;
    std::vector<DocxFormField> fields;

    DocxPackage package;
    // The main part's entry: the one the package's relationships name, word/document.xml by
    // default.
    std::string mainPart = "word/document.xml";
    std::string documentXML;
    std::map<std::string, DocxFieldAnchor> anchors;
    // Controls that hold no field, in document order.
    std::vector<DocxUnfillablePlace> unfillable;
};

} // namespace orvane
