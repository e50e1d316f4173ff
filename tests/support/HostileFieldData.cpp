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

} // namespace

std::vector<HostileFieldData> hostileFieldData()
{
    const std::string fdfRefusal = "The FDF document's names and values add up to more than 16 "
                                   "times its size.";
    const std::string xfdfRefusal = "The XFDF document's names and values add up to more than 16 "
                                    "times its size.";
    const std::string megabyteString = "2 0 obj (" + std::string(1 << 20, 'v') + ") endobj\n";
    std::vector<HostileFieldData> files;
    std::string sharedValues;
    for (int field = 0; field < 2000; ++field) {
        sharedValues += "<< /T (f" + std::to_string(field) + ") /V 2 0 R >>\n";
    }
    files.push_back({"2,000 fields sharing one 1 MB value by reference", false,
                     fdfWith(sharedValues, megabyteString), fdfRefusal});
    std::string nestedKids = megabyteString;
    for (int level = 3; level < 253; ++level) {
        nestedKids += std::to_string(level) + " 0 obj << /T 2 0 R /Kids [" +
                      std::to_string(level + 1) + " 0 R] >> endobj\n";
    }
    nestedKids += "253 0 obj << /T 2 0 R /V (x) >> endobj\n";
    files.push_back({"a 1 MB partial name by reference over 250 nested kids", false,
                     fdfWith("3 0 R", nestedKids), fdfRefusal});
    files.push_back({"a value array of 5 million numbers", false,
                     fdfWith("<< /T (a) /V [" + repeated("0 ", 5'000'000) + "] >>", ""),
                     std::nullopt});
    files.push_back({"100,000 nested fields", true,
                     "<xfdf><fields>" + repeated("<field name=\"a\">", 100'000) +
                         "<value>x</value>" + repeated("</field>", 100'000) + "</fields></xfdf>",
                     xfdfRefusal});
    files.push_back(
        {"100,000 nested fields with a valued sibling each", true,
         "<xfdf><fields>" +
             repeated("<field name=\"a\"><field name=\"b\"><value>x</value></field>", 100'000) +
             repeated("</field>", 100'000) + "</fields></xfdf>",
         xfdfRefusal});
    return files;
}

} // namespace orvane::test
