/*
 * Converts form profiles to and from their JSON text, with a hand-written writer and an
 * event-driven reader. encode appends each profile, and each of its fields, to one string through
 * the append helpers, which fix the member order and indentation. decode checks the size and feeds
 * the bytes to Reader, which follows its depth in m_level, fills one profile and one field at a
 * time and moves each into its parent when its object closes. Key bits record what was present, so
 * missing keys are found at that point. Wrong content ends the read through Decoding::fail, while
 * broken syntax is reported back to decode.
 */
#include "core/profiles/ProfilesFile.h"

#include "core/profiles/detail/ProfileDates.h"

#include <bitset>
#include <optional>
#include <set>

#include "core/common/Decoding.h"
#include "core/common/Json.h"
#include "core/common/Uuid.h"

// The file is read and written without building a JSON tree: with hundreds of profiles the tree's
// allocations cost more than everything else together. The output equals JsonText::write of the
// records' own JSON coding, and the reader applies the same checks as their decoders.
namespace orvane::ProfilesFile {

namespace {

using Decoding::Failure;

// Appends the JSON string literal of `text`. Plain ASCII text is copied; anything else goes
// through the JSON library so escapes and invalid UTF-8 are written exactly as JsonText writes
// them.
void appendString(std::string& out, std::string_view text)
{
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are not plain, because only the library can tell whether they form
        // valid UTF-8.
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

void appendMember(std::string& out, int indent, std::string_view key)
{
    out.append(static_cast<std::size_t>(indent), ' ');
    appendString(out, key);
    out += ": ";
}

void appendDate(std::string& out, std::chrono::system_clock::time_point time)
{
    // The date is put between the quotes unescaped, which relies on IsoDate::format giving no
    // quote, backslash or control character.
    out += '"';
    out += IsoDate::format(time);
    out += '"';
}

// Members are written in alphabetical order with fixed indents, two spaces a level, to equal the
// sorted output of the JSON library. A new member has to go in at its sorted place, here and in
// appendProfile.
void appendField(std::string& out, const FormProfileFieldValue& field)
{
    out += "      {\n";
    appendMember(out, 8, "id");
    appendString(out, field.id);
    out += ",\n";
    appendMember(out, 8, "isSensitive");
    out += field.isSensitive ? "true" : "false";
    out += ",\n";
    appendMember(out, 8, "label");
    appendString(out, field.label);
    out += ",\n";
    appendMember(out, 8, "updatedAt");
    appendDate(out, field.updatedAt);
    // A field without a value gets no "value" member at all, not a null. The comma is written
    // inside the branch so that none is left trailing after "updatedAt".
    if (field.value) {
        out += ",\n";
        appendMember(out, 8, "value");
        appendString(out, *field.value);
    }
    out += "\n      }";
}

void appendProfile(std::string& out, const FormProfile& profile)
{
    out += "  {\n";
    appendMember(out, 4, "createdAt");
    appendDate(out, profile.createdAt);
    out += ",\n";
    appendMember(out, 4, "fields");
    // An empty list stays on one line as "[]", as the library's indented output has it; encode
    // does the same for an empty file.
    if (profile.fields.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t index = 0; index < profile.fields.size(); ++index) {
            appendField(out, profile.fields[index]);
            out += index + 1 < profile.fields.size() ? ",\n" : "\n";
        }
        out += "    ]";
    }
    out += ",\n";
    appendMember(out, 4, "id");
    appendString(out, profile.id);
    out += ",\n";
    appendMember(out, 4, "name");
    appendString(out, profile.name);
    out += ",\n";
    appendMember(out, 4, "type");
    appendString(out, FormProfileTypes::rawValue(profile.type));
    out += ",\n";
    appendMember(out, 4, "updatedAt");
    appendDate(out, profile.updatedAt);
    out += "\n  }";
}

// Being [[noreturn]], this can end a branch that has no value to return, such as the default case
// of start_object.
[[noreturn]] void wrongType(const std::string& key)
{
    Decoding::fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
}

[[noreturn]] void missingKey(std::string_view key)
{
    Decoding::fail(Failure::keyNotFound,
                   "No value associated with key \"" + std::string(key) + "\".");
}

std::chrono::system_clock::time_point date(const std::string& text)
{
    const auto parsed = IsoDate::parse(text);
    if (!parsed) {
        Decoding::fail(Failure::dataCorrupted, "Expected date string to be ISO8601-formatted.");
    }
    return profiles::detail::onSystemClock(*parsed);
}

// Reads the array of profiles event by event. Levels: 0 outside, 1 the array, 2 a profile,
// 3 its fields, 4 one field. Values of unknown keys are skipped whole, however deep.
class Reader final : public nlohmann::json_sax<Json> {
  public:
    std::vector<FormProfile> profiles;
    std::optional<std::string> syntaxError;

    bool null() override { return scalar(Scalar::null, {}, false); }
    bool boolean(bool value) override { return scalar(Scalar::boolean, {}, value); }
    // No known key takes a number, so the value is dropped and only the kind is passed on: enough
    // to refuse it under a known key and to ignore it under an unknown one.
    bool number_integer(number_integer_t) override { return scalar(Scalar::other, {}, false); }
    bool number_unsigned(number_unsigned_t) override { return scalar(Scalar::other, {}, false); }
    bool number_float(number_float_t, const string_t&) override
    {
        return scalar(Scalar::other, {}, false);
    }
    bool string(string_t& value) override { return scalar(Scalar::text, value, false); }
    bool binary(binary_t&) override { return scalar(Scalar::other, {}, false); }

    bool start_object(std::size_t) override
    {
        // The order of the checks matters: inside a skipped value only the nesting is counted,
        // then an unknown key may start a skip, and only after that does the level decide. For
        // "extra": {"a": [1]} the depth goes 1, 2, 1, 0.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        if (startsSkip()) {
            m_skipDepth = 1;
            return true;
        }
        switch (m_level) {
        case 0:
            Decoding::fail(Failure::typeMismatch,
                           "Expected the profiles file to hold a JSON array.");
        case 1:
            // m_profileID is not cleared here. An old id cannot leak into this profile, because
            // finishProfile refuses one whose id bit was not set anew.
            m_profile = {};
            m_profileKeys.reset();
            m_level = 2;
            return true;
        case 3:
            m_field = {};
            m_fieldKeys.reset();
            m_level = 4;
            return true;
        default:
            wrongType(m_key);
        }
    }

    bool end_object() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        if (m_level == 2) {
            finishProfile();
            m_level = 1;
        } else {
            // Outside a skip, objects are opened only as a profile (level 2) or a field (level 4),
            // so this is the end of a field.
            finishField();
            m_level = 3;
        }
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        if (startsSkip()) {
            m_skipDepth = 1;
            return true;
        }
        if (m_level == 0) {
            m_level = 1;
        } else if (m_level == 2 && m_key == "fields") {
            // The bit is set when the array opens, so an empty "fields" list counts as present.
            m_profileKeys.set(fieldsKey);
            m_level = 3;
        } else if (m_level == 1) {
            Decoding::fail(Failure::typeMismatch, "Expected a profile to be a JSON object.");
        } else if (m_level == 3) {
            Decoding::fail(Failure::typeMismatch, "Expected a profile value to be a JSON object.");
        } else {
            wrongType(m_key);
        }
        return true;
    }

    bool end_array() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        // Only the outer array (level 1) and "fields" (level 3) open a level, so anything but 3
        // returns to 0.
        m_level = m_level == 3 ? 2 : 0;
        return true;
    }

    bool key(string_t& value) override
    {
        // Keys inside a skipped value are ignored, so an "id" nested in an unknown object is not
        // taken for the profile's own.
        if (m_skipDepth == 0) {
            m_key = std::move(value);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        syntaxError = "invalid";
        // Returning false makes sax_parse stop and return false, and decode then produces the
        // error for the caller.
        return false;
    }

  private:
    enum class Scalar { null, boolean, text, other };
    // The enumerators are bit positions and also indices into `names` in finishProfile, so both
    // must keep the same order, with the count last.
    enum ProfileKey { idKey, nameKey, typeKey, fieldsKey, createdKey, updatedKey, profileKeyCount };
    // "value" has no bit because it may be absent. The order must match `names` in finishField.
    enum FieldKey { fieldIDKey, labelKey, sensitiveKey, fieldUpdatedKey, fieldKeyCount };

    // An unknown key's value inside a profile or a field is not ours to read; a known key's
    // value is never a container, except the profile's "fields".
    bool startsSkip() const
    {
        static const std::set<std::string, std::less<>> profileKeys{
            "id", "name", "type", "fields", "createdAt", "updatedAt"};
        static const std::set<std::string, std::less<>> fieldKeys{"id", "label", "value",
                                                                  "isSensitive", "updatedAt"};
        // At levels 0, 1 and 3 a value is the document itself or an array element and has no key.
        // m_key may then be left over from earlier, so it is looked at only at levels 2 and 4.
        if (m_level == 2) {
            return !profileKeys.contains(m_key);
        }
        return m_level == 4 && !fieldKeys.contains(m_key);
    }

    bool scalar(Scalar type, std::string_view text, bool flag)
    {
        if (m_skipDepth > 0) {
            return true;
        }
        // A scalar under an unknown key needs no skip: it matches no branch of profileScalar or
        // fieldScalar and is dropped.
        if (m_level == 2) {
            profileScalar(type, text);
        } else if (m_level == 4) {
            fieldScalar(type, text, flag);
        } else if (m_level == 0) {
            Decoding::fail(Failure::typeMismatch,
                           "Expected the profiles file to hold a JSON array.");
        } else {
            Decoding::fail(Failure::typeMismatch, m_level == 1
                                                      ? "Expected a profile to be a JSON object."
                                                      : "Expected a profile value to be a JSON "
                                                        "object.");
        }
        return true;
    }

    std::string requiredText(Scalar type, std::string_view text) const
    {
        // Null is told apart from other wrong types: it fails as valueNotFound, while a number or
        // a boolean fails as typeMismatch.
        if (type == Scalar::null) {
            Decoding::fail(Failure::valueNotFound,
                           "Expected a value for key \"" + m_key + "\" but found null instead.");
        }
        if (type != Scalar::text) {
            wrongType(m_key);
        }
        return std::string(text);
    }

    void profileScalar(Scalar type, std::string_view text)
    {
        if (m_key == "id") {
            m_profileID = requiredText(type, text);
            m_profileKeys.set(idKey);
        } else if (m_key == "name") {
            m_profile.name = requiredText(type, text);
            m_profileKeys.set(nameKey);
        } else if (m_key == "type") {
            // requiredText is not used here, so a null type fails as typeMismatch, unlike a null
            // id or name.
            if (type != Scalar::text) {
                Decoding::fail(Failure::typeMismatch, "Expected a profile type as a string.");
            }
            const auto parsed = FormProfileTypes::fromRawValue(text);
            if (!parsed) {
                Decoding::fail(Failure::dataCorrupted,
                               "Cannot initialize FormProfileType from invalid String value " +
                                   std::string(text) + ".");
            }
            m_profile.type = *parsed;
            m_profileKeys.set(typeKey);
        } else if (m_key == "createdAt") {
            m_profile.createdAt = date(requiredText(type, text));
            m_profileKeys.set(createdKey);
        } else if (m_key == "updatedAt") {
            m_profile.updatedAt = date(requiredText(type, text));
            m_profileKeys.set(updatedKey);
        } else if (m_key == "fields") {
            // A "fields" array goes through start_array and never gets here, so what arrives is a
            // scalar, null included, and is refused.
            wrongType(m_key);
        }
    }

    void fieldScalar(Scalar type, std::string_view text, bool flag)
    {
        if (m_key == "id") {
            m_field.id = requiredText(type, text);
            m_fieldKeys.set(fieldIDKey);
        } else if (m_key == "label") {
            m_field.label = requiredText(type, text);
            m_fieldKeys.set(labelKey);
        } else if (m_key == "value") {
            // Absent and null both read as none.
            if (type == Scalar::null) {
                m_field.value.reset();
            } else if (type == Scalar::text) {
                m_field.value = std::string(text);
            } else {
                wrongType(m_key);
            }
        } else if (m_key == "isSensitive") {
            if (type == Scalar::null) {
                // Called only for its failure: given a null, requiredText reports valueNotFound
                // and does not return.
                requiredText(type, text);
            }
            if (type != Scalar::boolean) {
                wrongType(m_key);
            }
            m_field.isSensitive = flag;
            m_fieldKeys.set(sensitiveKey);
        } else if (m_key == "updatedAt") {
            m_field.updatedAt = date(requiredText(type, text));
            m_fieldKeys.set(fieldUpdatedKey);
        }
    }

    void finishField()
    {
        constexpr std::string_view names[] = {"id", "label", "isSensitive", "updatedAt"};
        // The first missing key in the order of `names` is reported, whatever order the file uses.
        for (std::size_t key = 0; key < fieldKeyCount; ++key) {
            if (!m_fieldKeys.test(key)) {
                missingKey(names[key]);
            }
        }
        m_profile.fields.push_back(std::move(m_field));
    }

    void finishProfile()
    {
        constexpr std::string_view names[] = {"id",     "name",      "type",
                                              "fields", "createdAt", "updatedAt"};
        for (std::size_t key = 0; key < profileKeyCount; ++key) {
            if (!m_profileKeys.test(key)) {
                missingKey(names[key]);
            }
        }
        // The id is parsed only when the object closes, after the check for missing keys, so a
        // profile lacking a name and holding a bad id is reported for the name.
        const auto id = Uuid::parse(m_profileID);
        if (!id) {
            Decoding::fail(Failure::dataCorrupted,
                           "Attempted to decode UUID from invalid UUID string.");
        }
        m_profile.id = *id;
        // The set holds ids as Uuid::parse returned them, so duplicates are found on the parsed
        // form and not on the file's text.
        if (!m_ids.insert(m_profile.id).second) {
            Decoding::fail(Failure::dataCorrupted,
                           "The profiles file lists the profile " + m_profile.id + " twice.");
        }
        // The moved-from m_profile is not read again before start_object assigns a fresh one.
        profiles.push_back(std::move(m_profile));
    }

    int m_level = 0;
    // Number of open containers within the value being skipped; 0 means events are being read.
    int m_skipDepth = 0;
    // The key whose value comes next, also used to name the key in error messages.
    std::string m_key;
    FormProfile m_profile;
    std::string m_profileID;
    std::bitset<profileKeyCount> m_profileKeys;
    FormProfileFieldValue m_field;
    std::bitset<fieldKeyCount> m_fieldKeys;
    std::set<std::string> m_ids;
};

} // namespace

std::string encode(std::span<const FormProfile> profiles)
{
    if (profiles.empty()) {
        return "[]";
    }
    std::string out;
    out += "[\n";
    for (std::size_t index = 0; index < profiles.size(); ++index) {
        appendProfile(out, profiles[index]);
        out += index + 1 < profiles.size() ? ",\n" : "\n";
    }
    out += "]";
    return out;
}

std::vector<FormProfile> decode(std::string_view bytes)
{
    // Checked before parsing, so an oversized file costs no parsing work; exactly maximumBytes is
    // still accepted.
    if (bytes.size() > maximumBytes) {
        Decoding::fail(Failure::dataCorrupted, "The profiles file is larger than " +
                                                   std::to_string(maximumBytes) + " bytes.");
    }
    Reader reader;
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &reader) || reader.syntaxError) {
        // Worded with the position, as the JSON kit words it.
        JsonText::parse(bytes);
        // Reached only if JsonText::parse returns normally for text the reader refused, so decode
        // still fails instead of returning a partial list.
        Decoding::fail(Failure::dataCorrupted, "The profiles file is not valid JSON.");
    }
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // list would be copied.
    return std::move(reader.profiles);
}

} // namespace orvane::ProfilesFile
