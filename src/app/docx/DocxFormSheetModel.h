#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/InterfaceLocalization.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/profiles/FormProfile.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {

// What the DOCX form sheet shows and does, without widgets: its own copy of the template's
// fields, the counts, profile filling, masking of sensitive values and the export. The template
// itself is never changed; values entered here live only until the sheet closes or in an
// exported file.
class DocxFormSheetModel {
  public:
    // A status line: the first one is shown as written, later ones through the interface
    // language.
    struct Status {
        std::string english;
        bool isLocalized = true;
        // Texts for the "%@" placeholders of a localized status, in order.
        std::vector<std::string> arguments = {};
        bool operator==(const Status&) const = default;
    };

    struct Counts {
        std::int64_t fields = 0;
        std::int64_t contentControls = 0;
        std::int64_t placeholders = 0;
        std::int64_t tablesOrUnderlines = 0;
        bool operator==(const Counts&) const = default;
    };

    static constexpr std::string_view appliedProfileStatus =
        interfaceKey("Applied profile matches to DOCX fields.");
    static constexpr std::string_view appliedWithProposalsStatus =
        interfaceKey("Applied profile matches to DOCX fields. Other matches are proposed beside "
                     "their fields.");
    static constexpr std::string_view exportedStatus = interfaceKey("Exported filled DOCX.");
    static constexpr std::string_view exportedWithUnplacedStatus =
        interfaceKey("Exported filled DOCX. These values could not be placed and are not in the "
                     "file: %@.");
    static constexpr std::string_view exportedWithUnboundStatus =
        interfaceKey("Exported filled DOCX. These values are in their controls, but the data the "
                     "controls are bound to could not be updated, so Word or LibreOffice may show "
                     "the earlier values: %@.");
    static constexpr std::string_view exportedWithUnplacedAndUnboundStatus =
        interfaceKey("Exported filled DOCX. These values could not be placed and are not in the "
                     "file: %@. These values are in their controls, but the data the controls "
                     "are bound to could not be updated, so Word or LibreOffice may show the "
                     "earlier values: %@.");
    static constexpr std::string_view cellsWithoutBlankReason =
        interfaceKey("Not fillable: its table cells hold no blank to fill.");
    static constexpr std::string_view replacesTemplateMessage = interfaceKey(
        "The filled DOCX cannot replace the form it was made from. Choose another file name.");
    // The longest name the export proposes, in bytes.
    static constexpr std::size_t maximumFileNameBytes = 150;

    // Shared with the window, which keeps the most recent DOCX form for the next presentation.
    explicit DocxFormSheetModel(std::shared_ptr<const DocxFormTemplate> docxTemplate);

    const DocxFormTemplate& docxTemplate() const { return *m_template; }
    // The template's file name, shown as it is.
    std::string fileName() const;

    const std::vector<DocxFormField>& fields() const { return m_fields; }
    // The unique name of each row ("Name #1", "Name #2"), used as title and placeholder.
    std::string displayName(std::size_t index) const;
    Counts counts() const;
    // The controls the form offers no field for, each with the English key of its reason, in
    // document order.
    struct UnfillablePlace {
        std::string name;
        std::string_view reason;
        bool operator==(const UnfillablePlace&) const = default;
    };
    std::vector<UnfillablePlace> unfillablePlaces() const;
    // Fields that hold a value (FilledValue::isFilled); a check box set to "Off" does not count.
    std::int64_t filledCount() const;

    void setValue(std::size_t index, std::string value);
    bool isChecked(std::size_t index) const;
    // "Yes" or "Off"; the value of a box never touched stays as loaded.
    void setChecked(std::size_t index, bool checked);

    // Fields that match a sensitive profile field are masked until revealed one by one.
    bool isSensitive(std::size_t index) const;
    bool isMasked(std::size_t index) const;
    void setRevealed(std::size_t index, bool revealed);

    bool canApplyProfile(bool hasSelectedProfile) const;
    bool canExport() const { return !m_fields.empty(); }
    // Whether the profile holds a value for a field that matches a sensitive profile field (SSN,
    // date of birth, signature…): then the sheet asks before applying.
    bool hasSensitiveMatches(const FormProfileValueSet& values) const;
    // A profile value that is empty never clears a field; values typed before stay where the
    // profile has nothing for them. Without `includeSensitive`, sensitive values are left out.
    void applyProfile(const FormProfileValueSet& values, bool includeSensitive);

    // A profile value offered for the field and not written: its label names the value only in
    // part, or the field held a value already.
    std::optional<std::string> proposal(std::size_t index) const;
    // The proposal becomes the field's value.
    void acceptProposal(std::size_t index);
    // "<template name>-filled.docx", cut to 150 bytes at a character boundary, control
    // characters as "-".
    std::string proposedExportName() const;
    // Builds the filled document and hands it to the writer. On failure the error slot holds
    // the sentence and the fields and status stay as they were; the template file is never the
    // destination.
    void exportTo(const std::filesystem::path& destination, const FormOutputWriting& writer);

    const Status& status() const { return m_status; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void dismissError() { m_errorMessage.reset(); }

    // True for the seven words a ticked box holds: yes, y, true, 1, on, checked, x.
    static bool checkboxValue(std::string_view value);
    static std::string_view iconName(DocxFormFieldKind kind);

  private:
    std::shared_ptr<const DocxFormTemplate> m_template;
    std::vector<DocxFormField> m_fields;
    std::map<std::string, std::string> m_displayNames;
    std::vector<bool> m_sensitive;
    // Field id to the profile field it matches.
    std::map<std::string, std::string> m_profileFieldIDs;
    std::set<std::size_t> m_revealed;
    std::map<std::size_t, std::string> m_proposals;
    Status m_status;
    std::optional<std::string> m_errorMessage;
};

} // namespace orvane::app
