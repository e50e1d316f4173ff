#include "support/DocxFixtureBuilder.h"

#include <vector>

#include "core/common/Zip.h"

namespace orvane::test {

std::string docxDocumentXML(std::string_view body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "\n"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
           R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:body>)" +
           std::string(body) + "<w:sectPr/></w:body></w:document>";
}

std::string docxArchive(std::string_view body)
{
    const std::vector<Zip::WriteEntry> entries = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(</Types>)",
         Zip::Method::deflated, std::nullopt},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
         R"(</Relationships>)",
         Zip::Method::deflated, std::nullopt},
        {"word/document.xml", docxDocumentXML(body), Zip::Method::deflated, std::nullopt},
    };
    return Zip::write(entries, {"OrvaneDesk.TestFixture", "DOCX", "A"});
}

} // namespace orvane::test
