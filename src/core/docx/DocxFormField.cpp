/*
 * Converts form fields and their kinds to JSON and back. Both directions of the kind conversion
 * read the one `rawValues` table, so a kind written as text is read back as the same kind. The
 * field functions write and read the same five keys, so a key changed in one must be changed in
 * the other.
 */
#include "core/docx/DocxFormField.h"

#include "core/common/Decoding.h"

namespace orvane {

namespace DocxFormFieldKinds {
std::string_view rawValue(DocxFormFieldKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}

std::optional<DocxFormFieldKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace DocxFormFieldKinds

void to_json(Json& json, DocxFormFieldKind kind)
{
    EnumCoding::toJson(json, DocxFormFieldKinds::rawValues, kind);
}

void from_json(const Json& json, DocxFormFieldKind& kind)
{
    kind = EnumCoding::fromJson(json, DocxFormFieldKinds::rawValues, "DocxFormFieldKind",
                                "Expected to decode String but found another value instead.");
}

void to_json(Json& json, const DocxFormField& field)
{
    // Starting from a new object drops whatever `json` held before.
    json = Json::object();
    json["id"] = field.id;
    json["kind"] = field.kind;
    json["displayName"] = field.displayName;
    json["value"] = field.value;
    json["isRequired"] = field.isRequired;
}

void from_json(const Json& json, DocxFormField& field)
{
    const Json& object = Decoding::object(json, "DocxFormField");
    // Members are assigned one by one, so a failure at "kind" leaves `field` with its new id and
    // its old remaining members.
    field.id = Decoding::required<std::string>(object, "id");
    field.kind = Decoding::required<DocxFormFieldKind>(object, "kind");
    field.displayName = Decoding::required<std::string>(object, "displayName");
    field.value = Decoding::required<std::string>(object, "value");
    field.isRequired = Decoding::required<bool>(object, "isRequired");
}

} // namespace orvane
