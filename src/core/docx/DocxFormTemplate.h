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
    // contentControl only.
    DocxFormFieldKind fieldKind = DocxFormFieldKind::contentControlText;
    // underline: the label as found, with its colon and spaces. tableCell: the cells from the
    // label up to a blank cell whose markup repeats in the document (then part of `original`).
    std::string labelPrefix;

    bool operator==(const DocxFieldAnchor&) const = default;
};

// A loaded Word form. Only DocxFormEngine::load makes one; package, documentXML and anchors
// belong to the engine and are kept as read so the same template can be filled many times.
struct DocxFormTemplate {
    std::filesystem::path sourceURL;
    std::vector<DocxFormField> fields;

    DocxPackage package;
    std::string documentXML;
    std::map<std::string, DocxFieldAnchor> anchors;
};

} // namespace orvane
