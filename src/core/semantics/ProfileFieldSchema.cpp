/*
 * Holds the built-in tables of profile values and their editor groups, and converts definitions,
 * groups and sensitivities to and from JSON. The two tables are joined by id strings alone: a
 * group lists field ids, and both lookups resolve them through the linear search in `find`. Each
 * table is a function-local static, built on first use by its make function and only read
 * afterwards. The JSON functions do not consult the tables, so a decoded definition or group may
 * carry ids that the tables do not know.
 */
#include "core/semantics/ProfileFieldSchema.h"

#include "core/common/Decoding.h"
#include "core/common/EnumCoding.h"

namespace orvane {

namespace ProfileFieldSensitivities {

namespace {

// The string conversions and the JSON functions all read this one table, so a spelling is changed
// here only. JSON already written holds these words: after a rename, text with the old word no
// longer decodes.
constexpr auto rawValues = EnumCoding::table<ProfileFieldSensitivity>({
    {ProfileFieldSensitivity::normal, "normal"},
    {ProfileFieldSensitivity::sensitive, "sensitive"},
});

} // namespace

std::string_view rawValue(ProfileFieldSensitivity sensitivity)
{
    return EnumCoding::rawValue(rawValues, sensitivity);
}

std::optional<ProfileFieldSensitivity> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace ProfileFieldSensitivities

// Found by argument-dependent lookup when a definition assigns its sensitivity to a JSON key.
// Without it nlohmann's default would write the enum as its underlying integer, 0 or 1, where
// `from_json` expects a string.
void to_json(Json& json, ProfileFieldSensitivity sensitivity)
{
    EnumCoding::toJson(json, ProfileFieldSensitivities::rawValues, sensitivity);
}

void from_json(const Json& json, ProfileFieldSensitivity& sensitivity)
{
    sensitivity =
        EnumCoding::fromJson(json, ProfileFieldSensitivities::rawValues, "ProfileFieldSensitivity",
                             "Expected a field sensitivity as a string.");
}

void to_json(Json& json, const ProfileFieldDefinition& definition)
{
    // Replaces whatever the target held, so no earlier key survives beside the four written here.
    json = Json::object();
    json["id"] = definition.id;
    json["label"] = definition.label;
    json["aliases"] = definition.aliases;
    json["sensitivity"] = definition.sensitivity;
}

void from_json(const Json& json, ProfileFieldDefinition& definition)
{
    using Decoding::required;
    Decoding::object(json, "a profile field definition");
    // Filled apart and moved out only at the end: if "aliases" throws, the caller's definition
    // keeps its former value whole, not a new id and label beside old aliases.
    ProfileFieldDefinition result;
    result.id = required<std::string>(json, "id");
    result.label = required<std::string>(json, "label");
    result.aliases = required<std::vector<std::string>>(json, "aliases");
    // Tested by hand because `json.at` would throw nlohmann's own out_of_range for a missing key,
    // not the decoding error that callers are promised.
    if (!json.contains("sensitivity")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"sensitivity\".");
    }
    // `get` goes through the sensitivity's `from_json` above, so an unknown word throws before
    // `definition` is touched.
    result.sensitivity = json.at("sensitivity").get<ProfileFieldSensitivity>();
    definition = std::move(result);
}

void to_json(Json& json, const ProfileFieldGroup& group)
{
    json = Json::object();
    json["id"] = group.id;
    json["title"] = group.title;
    json["fieldIDs"] = group.fieldIDs;
}

// The ids are kept as read, in order, with no check for unknown or repeated ones; `definitions`
// deals with them later. As above, a failure leaves the caller's group unchanged.
void from_json(const Json& json, ProfileFieldGroup& group)
{
    using Decoding::required;
    Decoding::object(json, "a profile field group");
    ProfileFieldGroup result;
    result.id = required<std::string>(json, "id");
    result.title = required<std::string>(json, "title");
    result.fieldIDs = required<std::vector<std::string>>(json, "fieldIDs");
    group = std::move(result);
}

namespace ProfileFieldSchema {

namespace {

constexpr auto normal = ProfileFieldSensitivity::normal;
constexpr auto sensitive = ProfileFieldSensitivity::sensitive;

std::vector<ProfileFieldDefinition> makeDefaultFields()
{
    return {
        {"first_name",
         "First Name",
         {"first name", "given name", "forename", "employee first name", "f1_1"},
         normal},
        {"middle_name", "Middle Name", {"middle name", "middle initial", "mi"}, normal},
        {"last_name",
         "Last Name",
         {"last name", "family name", "surname", "employee last name", "f1_2"},
         normal},
        {"full_name",
         "Full Name",
         {"name", "legal name", "employee name", "recipient name", "taxpayer name",
          "individual name", "beneficial owner"},
         normal},
        {"date_of_birth", "Date of Birth", {"date of birth", "birth date", "dob"}, sensitive},
        {"business_name",
         "Business Name",
         {"business name", "company", "entity", "legal business name", "employer name"},
         normal},
        {"dba_name", "DBA Name", {"dba", "trade name", "disregarded entity"}, normal},
        {"entity_type",
         "Entity Type",
         {"entity type", "tax classification", "federal tax classification"},
         normal},
        {"address_line_1",
         "Address",
         {"address", "street", "line 5", "permanent address", "residence address",
          "mailing address"},
         normal},
        {"address_line_2", "Address Line 2", {"address line 2", "apt", "suite", "unit"}, normal},
        {"city", "City", {"city", "town"}, normal},
        {"state", "State", {"state", "province", "region"}, normal},
        {"country",
         "Country",
         {"country", "country of citizenship", "country of residence"},
         normal},
        {"zip", "ZIP Code", {"zip", "postal", "postal code", "post code"}, normal},
        {"phone", "Phone", {"phone", "telephone", "tel"}, normal},
        {"email", "Email", {"email", "e-mail"}, normal},
        {"ssn", "SSN", {"ssn", "social security", "social security number"}, sensitive},
        {"sin", "SIN", {"sin", "social insurance number"}, sensitive},
        {"ein",
         "EIN",
         {"ein", "employer identification", "employer identification number"},
         sensitive},
        {"itin", "ITIN", {"itin", "individual taxpayer identification"}, sensitive},
        {"ftin",
         "Foreign TIN",
         {"foreign tax identifying number", "foreign tin", "ftin"},
         sensitive},
        {"tax_residency",
         "Tax Residency",
         {"tax residency", "resident alien", "nonresident", "chapter 3 status"},
         normal},
        {"filing_status",
         "Filing Status",
         {"filing status", "single", "married filing jointly", "head of household"},
         normal},
        {"passport_number",
         "Passport Number",
         {"passport", "passport number", "travel document"},
         sensitive},
        {"alien_number",
         "Alien Number",
         {"alien registration number", "a-number", "uscis online account"},
         sensitive},
        {"citizenship_status",
         "Citizenship Status",
         {"citizenship", "citizen", "lawful permanent resident", "alien authorized"},
         normal},
        {"business_code",
         "Business Code",
         {"business code", "principal business", "naics"},
         normal},
        {"employee_id", "Employee ID", {"employee id", "employee number", "staff id"}, sensitive},
        {"job_title", "Job Title", {"job title", "position", "occupation"}, normal},
        {"start_date",
         "Start Date",
         {"start date", "hire date", "first day of employment"},
         normal},
        {"bank_routing", "Bank Routing Number", {"routing", "routing number"}, sensitive},
        {"bank_account", "Bank Account Number", {"account number", "bank account"}, sensitive},
        {"bank_account_type", "Bank Account Type", {"account type", "checking", "savings"}, normal},
        {"date", "Date", {"date", "dated"}, normal},
        {"signature", "Signature", {"signature", "sign here", "signature of"}, sensitive},
    };
}

// The ids must match those of `makeDefaultFields` letter for letter. Nothing checks this when the
// table is built: a misspelt id would simply yield no definition. Group ids are a separate set, so
// "signature" can name both a group and a field.
std::vector<ProfileFieldGroup> makeGroups()
{
    return {
        {"person",
         "Person",
         {"first_name", "middle_name", "last_name", "full_name", "date_of_birth"}},
        {"contact",
         "Contact",
         {"email", "phone", "address_line_1", "address_line_2", "city", "state", "country", "zip"}},
        {"tax", "Tax", {"ssn", "sin", "ein", "itin", "ftin", "tax_residency", "filing_status"}},
        {"business", "Business", {"business_name", "dba_name", "entity_type", "business_code"}},
        {"identity", "Identity", {"passport_number", "alien_number", "citizenship_status"}},
        {"employment", "Employment", {"employee_id", "job_title", "start_date"}},
        {"banking", "Banking", {"bank_routing", "bank_account", "bank_account_type"}},
        {"signature", "Signature", {"signature", "date"}},
    };
}

// The pointer leads into the static table and stays valid because that vector is never changed
// after it is built. Null means that no row has the id; if two rows shared one, the first would be
// returned.
const ProfileFieldDefinition* find(std::string_view id)
{
    for (const auto& definition : defaultFields()) {
        if (definition.id == id) {
            return &definition;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<ProfileFieldDefinition>& defaultFields()
{
    // The language runs this initialiser once, even when several threads arrive together; later
    // calls return the same vector, which `find` relies on for its pointers.
    static const std::vector<ProfileFieldDefinition> fields = makeDefaultFields();
    return fields;
}

const std::vector<ProfileFieldGroup>& groups()
{
    static const std::vector<ProfileFieldGroup> table = makeGroups();
    return table;
}

std::optional<ProfileFieldDefinition> definition(std::string_view id)
{
    if (const auto* found = find(id)) {
        // Hands out a copy, so a caller may alter its definition without touching the shared
        // table.
        return *found;
    }
    return std::nullopt;
}

std::vector<ProfileFieldDefinition> definitions(const ProfileFieldGroup& group)
{
    std::vector<ProfileFieldDefinition> result;
    for (const auto& id : group.fieldIDs) {
        // The result can be shorter than `fieldIDs`, so positions in the two need not agree: ids
        // "email", "unknown", "phone" give two definitions, with phone at index 1. An id listed
        // twice is copied twice.
        if (const auto* found = find(id)) {
            result.push_back(*found);
        }
    }
    return result;
}

} // namespace ProfileFieldSchema

} // namespace orvane
