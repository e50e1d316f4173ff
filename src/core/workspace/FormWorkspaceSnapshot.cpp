/*
 * Builds, restores and serializes the saved work on one form. make starts a series or continues
 * the given snapshot under the same id; applying and unmatchedValueCount both pair saved entries
 * with scanned fields through ValueLookup, so what one restores and what the other reports as
 * unreached follow one matching rule. The JSON functions write an optional member only when it is
 * set, and the readers build a local result that replaces the target only after the whole object
 * has decoded, so an exception part way leaves the caller's value as it was.
 */
#include "core/workspace/FormWorkspaceSnapshot.h"

#include "core/common/Base64.h"
#include "core/common/Decoding.h"
#include "core/common/Uuid.h"

#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

namespace orvane {

namespace {

// Reads a date that has to be there. Text that does not parse ends in Decoding::fail, which must
// not return: the last line dereferences the optional without another check.
IsoDate::TimePoint requiredDate(const Json& json, const std::string& key)
{
    const auto text = Decoding::required<std::string>(json, key);
    const auto date = IsoDate::parse(text);
    if (!date) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected date string to be ISO8601-formatted.");
    }
    return *date;
}

// A missing key and an explicit null both give an empty list, so a file without the key still
// loads; a value that is present but no array is an error.
template <typename T> std::vector<T> optionalList(const Json& json, const std::string& key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        return {};
    }
    if (!found->is_array()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"" + key + "\" has the wrong type.");
    }
    std::vector<T> result;
    result.reserve(found->size());
    for (const auto& element : *found) {
        // Strings are checked here so that a number in a string list fails with the key's name in
        // the message; other element types are left to their own decoding.
        if constexpr (std::is_same_v<T, std::string>) {
            if (!element.is_string()) {
                Decoding::fail(Decoding::Failure::typeMismatch,
                               "The value for key \"" + key + "\" has the wrong type.");
            }
        }
        result.push_back(element.get<T>());
    }
    return result;
}

} // namespace

std::filesystem::path standardizedSourcePath(const std::filesystem::path& sourceURL)
{
    // Works on the text of the path, apart from the working directory a relative one is resolved
    // against, so symbolic links stay as they are: /home/a/../b//form.pdf becomes
    // /home/b/form.pdf.
    std::filesystem::path path =
        sourceURL.is_absolute() ? sourceURL : std::filesystem::absolute(sourceURL);
    path = path.lexically_normal();
    // Normalizing keeps a trailing separator, which leaves an empty file name: /forms/tax/ becomes
    // /forms/tax here. The root alone has no relative part and is left as it is.
    if (path.has_relative_path() && !path.has_filename()) {
        path = path.parent_path();
    }
    return path;
}

FormWorkspaceSnapshot FormWorkspaceSnapshot::make(const MakeArguments& arguments,
                                                  IsoDate::TimePoint now)
{
    const FormWorkspaceSnapshot* existing = arguments.existing;
    FormWorkspaceSnapshot snapshot;
    snapshot.id = existing ? existing->id : Uuid::generate();
    snapshot.sourceFileName = arguments.sourceURL.filename().string();
    snapshot.sourceURLBookmark = arguments.sourceURLBookmark;
    snapshot.sourcePathFallback = standardizedSourcePath(arguments.sourceURL).string();
    snapshot.sourceFingerprint = arguments.sourceFingerprint;
    snapshot.formID = arguments.formID;
    snapshot.selectedFieldID = arguments.selectedFieldID;
    snapshot.fieldValues.reserve(arguments.fields.size());
    for (const auto& field : arguments.fields) {
        snapshot.fieldValues.push_back({field.id, field.fieldName, field.value, now});
    }
    // A given list wins even when it is empty, which is how a caller clears one; an absent list is
    // copied from the existing snapshot through the member pointer. Both returns have to give the
    // type List, since the lambda's return type is deduced.
    const auto carried = [existing](const auto& given, const auto& member) {
        using List = std::decay_t<decltype(*given)>;
        if (given) {
            return *given;
        }
        return existing ? existing->*member : List{};
    };
    snapshot.profileMappings =
        carried(arguments.profileMappings, &FormWorkspaceSnapshot::profileMappings);
    snapshot.ignoredValidationRuleIDs = carried(arguments.ignoredValidationRuleIDs,
                                                &FormWorkspaceSnapshot::ignoredValidationRuleIDs);
    snapshot.batchMappings =
        carried(arguments.batchMappings, &FormWorkspaceSnapshot::batchMappings);
    snapshot.visualFields = carried(arguments.visualFields, &FormWorkspaceSnapshot::visualFields);
    // An existing snapshot at revision 4 gives 5. The sum cannot overflow for a decoded snapshot,
    // because from_json refuses the largest number.
    snapshot.revision = existing ? existing->revision + 1 : 1;
    snapshot.createdAt = existing ? existing->createdAt : now;
    snapshot.updatedAt = now;
    return snapshot;
}

namespace {

// Index over saved entries for one matching pass. It stores pointers into the vector it was built
// from, so that vector must outlive the lookup and stay unchanged meanwhile.
struct ValueLookup {
    std::unordered_map<std::string, const FormFieldSnapshotValue*> byID;
    // Null when two entries share the name.
    std::unordered_map<std::string, const FormFieldSnapshotValue*> byUniqueName;

    explicit ValueLookup(const std::vector<FormFieldSnapshotValue>& values)
    {
        for (const auto& value : values) {
            // try_emplace leaves an id that is already present alone, so the first of two entries
            // with the same id answers for it.
            byID.try_emplace(value.fieldID, &value);
            const auto [entry, inserted] = byUniqueName.try_emplace(value.fieldName, &value);
            if (!inserted) {
                // Entries (1, Name) and (2, Name) leave Name with null. Erasing the key instead
                // would let a third entry of that name pass for the only one.
                entry->second = nullptr;
            }
        }
    }

    const FormFieldSnapshotValue* find(const PDFFormField& field) const
    {
        if (const auto found = byID.find(field.id); found != byID.end()) {
            return found->second;
        }
        // The name is asked only when no entry has the field's id. An ambiguous name yields its
        // stored null, which callers take as no match.
        if (const auto found = byUniqueName.find(field.fieldName); found != byUniqueName.end()) {
            return found->second;
        }
        return nullptr;
    }
};

} // namespace

std::vector<PDFFormField> FormWorkspaceSnapshot::applying(std::vector<PDFFormField> fields) const
{
    const ValueLookup lookup(fieldValues);
    for (auto& field : fields) {
        // One saved entry can fill several fields: two scanned fields whose ids were not saved
        // both take the value of the single entry with their name.
        if (const auto* saved = lookup.find(field)) {
            field.value = saved->value;
        }
    }
    return fields;
}

std::size_t FormWorkspaceSnapshot::unmatchedValueCount(std::span<const PDFFormField> fields) const
{
    const ValueLookup lookup(fieldValues);
    // Entries are marked by address, which works because the lookup and the count below both refer
    // to this snapshot's own fieldValues.
    std::unordered_map<const FormFieldSnapshotValue*, bool> used;
    for (const auto& field : fields) {
        if (const auto* saved = lookup.find(field)) {
            used[saved] = true;
        }
    }
    // A repeated id counts once: its later entries are never read.
    std::size_t count = 0;
    std::unordered_map<std::string, bool> seenIDs;
    // With entries a, b, b and a list that matches only a, the first b counts and the second is
    // skipped, so the result is 1.
    for (const auto& value : fieldValues) {
        if (!seenIDs.try_emplace(value.fieldID, true).second) {
            continue;
        }
        if (!used.contains(&value)) {
            ++count;
        }
    }
    return count;
}

void to_json(Json& json, const FormFieldSnapshotValue& value)
{
    json = Json::object();
    json["fieldID"] = value.fieldID;
    json["fieldName"] = value.fieldName;
    json["value"] = value.value;
    json["updatedAt"] = IsoDate::format(value.updatedAt);
}

void from_json(const Json& json, FormFieldSnapshotValue& value)
{
    Decoding::object(json, "a saved field value");
    FormFieldSnapshotValue result;
    result.fieldID = Decoding::required<std::string>(json, "fieldID");
    result.fieldName = Decoding::required<std::string>(json, "fieldName");
    result.value = Decoding::required<std::string>(json, "value");
    result.updatedAt = requiredDate(json, "updatedAt");
    value = std::move(result);
}

void to_json(Json& json, const FormWorkspaceSnapshot& snapshot)
{
    json = Json::object();
    json["batchMappings"] = snapshot.batchMappings;
    json["createdAt"] = IsoDate::format(snapshot.createdAt);
    json["fieldValues"] = snapshot.fieldValues;
    // An unset optional writes no key rather than null, and from_json reads the absence back as
    // unset.
    if (snapshot.formID) {
        json["formID"] = *snapshot.formID;
    }
    json["id"] = snapshot.id;
    json["ignoredValidationRuleIDs"] = snapshot.ignoredValidationRuleIDs;
    json["profileMappings"] = snapshot.profileMappings;
    json["revision"] = snapshot.revision;
    if (snapshot.selectedFieldID) {
        json["selectedFieldID"] = *snapshot.selectedFieldID;
    }
    json["sourceFileName"] = snapshot.sourceFileName;
    if (snapshot.sourceFingerprint) {
        json["sourceFingerprint"] = *snapshot.sourceFingerprint;
    }
    if (snapshot.sourcePathFallback) {
        json["sourcePathFallback"] = *snapshot.sourcePathFallback;
    }
    if (snapshot.sourceURLBookmark) {
        // Bookmark bytes need not be valid UTF-8, which JSON text has to be, so they are stored as
        // Base64.
        json["sourceURLBookmark"] = Base64::encoded(*snapshot.sourceURLBookmark);
    }
    json["updatedAt"] = IsoDate::format(snapshot.updatedAt);
    json["visualFields"] = snapshot.visualFields;
}

void from_json(const Json& json, FormWorkspaceSnapshot& snapshot)
{
    Decoding::object(json, "an autosave snapshot");
    FormWorkspaceSnapshot result;
    const auto id = Uuid::parse(Decoding::required<std::string>(json, "id"));
    if (!id) {
        Decoding::fail(Decoding::Failure::dataCorrupted, "Attempted to decode UUID from invalid "
                                                         "UUID string.");
    }
    result.id = *id;
    result.sourceFileName = Decoding::required<std::string>(json, "sourceFileName");
    if (const auto bookmark = Decoding::optional<std::string>(json, "sourceURLBookmark")) {
        result.sourceURLBookmark = Base64::decoded(*bookmark);
        // A bookmark that is present but does not decode is an error; only an absent one leaves
        // the member unset.
        if (!result.sourceURLBookmark) {
            Decoding::fail(Decoding::Failure::dataCorrupted,
                           "Encountered Data is not valid Base64.");
        }
    }
    result.sourcePathFallback = Decoding::optional<std::string>(json, "sourcePathFallback");
    result.sourceFingerprint = Decoding::optional<std::string>(json, "sourceFingerprint");
    result.formID = Decoding::optional<std::string>(json, "formID");
    const auto values = json.find("fieldValues");
    // The key is needed even when no value was saved: an empty array is accepted, while a missing
    // key and a wrong type fail with different kinds of error.
    if (values == json.end() || !values->is_array()) {
        Decoding::fail(values == json.end() ? Decoding::Failure::keyNotFound
                                            : Decoding::Failure::typeMismatch,
                       "The value for key \"fieldValues\" is missing or has the wrong type.");
    }
    result.fieldValues = values->get<std::vector<FormFieldSnapshotValue>>();
    if (const auto mappings = json.find("profileMappings");
        mappings != json.end() && !mappings->is_null()) {
        if (!mappings->is_object()) {
            Decoding::fail(Decoding::Failure::typeMismatch,
                           "The value for key \"profileMappings\" has the wrong type.");
        }
        for (const auto& [fieldID, profileFieldID] : mappings->items()) {
            if (!profileFieldID.is_string()) {
                Decoding::fail(Decoding::Failure::typeMismatch,
                               "The value for key \"profileMappings\" has the wrong type.");
            }
            result.profileMappings[fieldID] = profileFieldID.get<std::string>();
        }
    }
    result.ignoredValidationRuleIDs = optionalList<std::string>(json, "ignoredValidationRuleIDs");
    result.batchMappings = optionalList<BatchFieldMapping>(json, "batchMappings");
    result.visualFields = optionalList<VisualFormField>(json, "visualFields");
    result.selectedFieldID = Decoding::optional<std::string>(json, "selectedFieldID");
    result.revision = Decoding::required<std::int64_t>(json, "revision");
    // The next save counts on from here, so the largest number would overflow.
    if (result.revision < 0 || result.revision == std::numeric_limits<std::int64_t>::max()) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "The value for key \"revision\" is out of range.");
    }
    result.createdAt = requiredDate(json, "createdAt");
    result.updatedAt = requiredDate(json, "updatedAt");
    snapshot = std::move(result);
}

} // namespace orvane
