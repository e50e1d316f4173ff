#include "support/HostileFieldData.h"

namespace orvane::test {
namespace {

std::string repeated(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

std::string fdfWith(const std::string& fields, const std::string& objects)
{
    return "%FDF-1.2\n1 0 obj << /FDF << /Fields [" + fields + "] >> >> endobj\n" + objects +
           "trailer << /Root 1 0 R >>\n%%EOF\n";
}

std::string refusal(const std::string& document, const std::string& limit)
{
    return document + "'s names and values add up to more than " + limit + ".";
}

// The FDF shapes: values and names shared by reference, and names of entries that cannot be read.
void addFDF(std::vector<HostileFieldData>& files, std::size_t scale)
{
    const std::string overRatio = refusal("The FDF document", "16 times its size");
    const std::string megabyteString =
        "2 0 obj (" + std::string((1 << 20) / scale, 'v') + ") endobj\n";
    std::string sharedValues;
    for (std::size_t field = 0; field < 2000 / scale; ++field) {
        sharedValues += "<< /T (f" + std::to_string(field) + ") /V 2 0 R >>\n";
    }
    files.push_back({"2,000 fields sharing one 1 MB value by reference", FieldDataFormat::fdf,
                     fdfWith(sharedValues, megabyteString), overRatio});
    std::string nestedKids = megabyteString;
    for (int level = 3; level < 253; ++level) {
        nestedKids += std::to_string(level) + " 0 obj << /T 2 0 R /Kids [" +
                      std::to_string(level + 1) + " 0 R] >> endobj\n";
    }
    nestedKids += "253 0 obj << /T 2 0 R /V (x) >> endobj\n";
    files.push_back({"a 1 MB partial name by reference over 250 nested kids", FieldDataFormat::fdf,
                     fdfWith("3 0 R", nestedKids), overRatio});
    files.push_back({"a value array of 5 million numbers", FieldDataFormat::fdf,
                     fdfWith("<< /T (a) /V [" + repeated("0 ", 5'000'000 / scale) + "] >>", ""),
                     std::nullopt});
    // Each unreadable kid is reported by its full name, the parent's megabyte included.
    files.push_back(
        {"a 1 MB partial name by reference over 100,000 kids whose /T cannot be read",
         FieldDataFormat::fdf,
         fdfWith("<< /T 2 0 R /Kids [" + repeated("<< /T 5 >> ", 100'000 / scale) + "] >>",
                 megabyteString),
         overRatio});
    files.push_back({"a 1 MB partial name by reference over 100,000 kids whose /V cannot be read",
                     FieldDataFormat::fdf,
                     fdfWith("<< /T 2 0 R /Kids [" +
                                 repeated("<< /T (k) /V << >> >> ", 100'000 / scale) + "] >>",
                             megabyteString),
                     overRatio});
    // Within 16 times its size, past the absolute cap.
    files.push_back({"one 49 MB string as the /V of 16 fields", FieldDataFormat::fdf,
                     fdfWith(repeated("<< /T (f) /V 2 0 R >> ", 16),
                             "2 0 obj (" + std::string((49u << 20) / scale, 'v') + ") endobj\n"),
                     refusal("The FDF document", "512 MB")});
}

void addXFDF(std::vector<HostileFieldData>& files, std::size_t scale)
{
    const std::string tooDeep = "The XFDF document nests its elements more than 256 deep.";
    files.push_back({"100,000 nested fields", FieldDataFormat::xfdf,
                     "<xfdf><fields>" + repeated("<field name=\"a\">", 100'000 / scale) +
                         "<value>x</value>" + repeated("</field>", 100'000 / scale) +
                         "</fields></xfdf>",
                     tooDeep});
    files.push_back({"100,000 nested fields with a valued sibling each", FieldDataFormat::xfdf,
                     "<xfdf><fields>" +
                         repeated("<field name=\"a\"><field name=\"b\"><value>x</value></field>",
                                  100'000 / scale) +
                         repeated("</field>", 100'000 / scale) + "</fields></xfdf>",
                     tooDeep});
    // Only the parser keeps anything: its stack of open elements.
    const std::size_t openings = 50'000'000 / scale / 7;
    files.push_back({"50 MB of nested elements", FieldDataFormat::xfdf,
                     "<xfdf>" + repeated("<g>", openings) + repeated("</g>", openings) + "</xfdf>",
                     tooDeep});
    // Within the depth bound, each name joins its parent's 10 KB ones.
    const std::string longName = "<field name=\"" + std::string(10'000 / scale, 'n') + "\">";
    files.push_back({"250 nested fields of 10 KB names", FieldDataFormat::xfdf,
                     "<xfdf><fields>" + repeated(longName, 250) + "<value>x</value>" +
                         repeated("</field>", 250) + "</fields></xfdf>",
                     refusal("The XFDF document", "16 times its size")});
}

// Cells and entries that cost their records although they hold (almost) nothing.
void addTables(std::vector<HostileFieldData>& files, std::size_t scale)
{
    files.push_back({"a CSV row of 10 million commas", FieldDataFormat::csv,
                     "field_id,field_name,value\n" + std::string(10'000'000 / scale, ','),
                     refusal("The CSV file", "16 times its size")});
    std::string tinyCells = "field_id,field_name,value\n";
    const std::string row = repeated("a,", 99) + "a\n";
    while (tinyCells.size() + row.size() <= 50'000'000 / scale) {
        tinyCells += row;
    }
    files.push_back({"50 MB of tiny CSV cells", FieldDataFormat::csv, tinyCells,
                     refusal("The CSV file", "512 MB")});
    std::string emptyObjects = R"({"fields":[{})";
    const std::string more = ",{}";
    while (emptyObjects.size() + more.size() + 2 <= 50'000'000 / scale) {
        emptyObjects += more;
    }
    emptyObjects += "]}";
    files.push_back({"50 MB of empty JSON field entries", FieldDataFormat::json, emptyObjects,
                     refusal("The JSON file", "512 MB")});
}

} // namespace

std::vector<HostileFieldData> hostileFieldData(std::size_t scale)
{
    scale = scale == 0 ? 1 : scale;
    std::vector<HostileFieldData> files;
    addFDF(files, scale);
    addXFDF(files, scale);
    addTables(files, scale);
    return files;
}

std::string extensionOf(FieldDataFormat format)
{
    switch (format) {
    case FieldDataFormat::fdf:
        return ".fdf";
    case FieldDataFormat::xfdf:
        return ".xfdf";
    case FieldDataFormat::csv:
        return ".csv";
    case FieldDataFormat::json:
        return ".json";
    }
    return ".fdf";
}

} // namespace orvane::test
