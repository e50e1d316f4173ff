#pragma once

// Builds small, exact PDF files in memory for tests, over qpdf. Every file it writes passes
// `qpdf --check`.
//
// Pages and content
//   PdfFixtureBuilder b;
//   b.page();                                        // US Letter, origin (0, 0)
//   b.page({.mediaBox = Rect{100, 100, 712, 892}});  // media box not at the origin
//   b.page({.cropBox = Rect{50, 60, 550, 760}, .rotate = 90});
//   b.page({.mediaBox = std::nullopt});              // inherits b.inheritedPageAttributes(...)
//   b.text(72, 700, "Name:");                        // BT /F1 12 Tf 72 700 Td (Name:) Tj ET
//   b.line(120, 700, 400, 700);                      // 120 700 m 400 700 l S
//   b.rectangle(72, 600, 200, 20);                   // 72 600 200 20 re S
//   b.content("q 1 0 0 1 5 5 cm Q");                 // raw operators, e.g. broken syntax
//   b.nextContentStream();                           // /Contents becomes an array
//   b.image({72, 72, 540, 720}, 300, 400);           // a generated gray bitmap as /Image XObject
// Content and widgets go to the current page: the last one added, or the one picked with
// onPage(index). Text is drawn with base-14 Helvetica (WinAnsi, characters outside Latin-1 become
// "?").
//
// Form fields (the AcroForm dictionary, /DR with /Helv and /ZaDb, is written when a field exists)
//   b.textField({.name = "name", .tooltip = "Your name", .value = "Jane", .maxLen = 20});
//   b.checkBox({.name = "agree", .checked = true});
//   b.radioGroup({.name = "choice", .buttons = {{.rect = r1, .onState = "A"}, ...},
//                 .selected = "B"});             // parent /Ff 49152, kids without /T
//   b.choiceField({.name = "color", .options = {{"r", "Red"}, {"g", "Green"}}, .value = "g"});
//   b.choiceField({.name = "cities", .isCombo = false, .options = ..., .selections = {"a", "b"},
//                  .flags = B::multiSelect});    // /V [(a) (b)]
//   b.pushButton({.name = "reset"});
//   b.signatureField({.name = "sig", .isSigned = true});   // /V signature dictionary
//   b.field(FieldNode{...});                      // any tree: inherited /FT and /Ff, dotted
//                                                 // names, nameless widgets, extra raw entries
// A std::nullopt name writes no /T; an empty string writes /T (). Every record has `extra`, raw
// dictionary entries added as they stand (e.g. "/RV (<p>x</p>)").
//
// Document parts: info(), outline(), embeddedFile(), xfaInCatalog(), xfaInAcroForm(),
// needAppearances(), catalogEntries(); encryption with encryptOwnerOnly() (owner password, no
// user password, form filling denied by default) or encryptWithUserPassword().
//
// Output: build() returns the file's bytes; writeTo(path) writes them. Unencrypted output is
// byte-for-byte the same for the same builder calls.
//
// Large documents for benchmarks: generatedForm(fieldCount, pageCount) and
// generatedTextDocument(pageCount, linesPerPage).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

class PdfFixtureBuilder {
  public:
    // Corners in PDF units: lower-left x and y, upper-right x and y.
    struct Rect {
        double llx = 0;
        double lly = 0;
        double urx = 0;
        double ury = 0;
    };

    static constexpr Rect letter{0, 0, 612, 792};

    // Field flag bits (/Ff).
    static constexpr int readOnly = 1;
    static constexpr int required = 2;
    static constexpr int noExport = 4;
    static constexpr int multiline = 4096;
    static constexpr int password = 8192;
    static constexpr int noToggleToOff = 16384;
    static constexpr int radio = 32768;
    static constexpr int pushButtonFlag = 65536;
    static constexpr int combo = 131072;
    static constexpr int edit = 262144;
    static constexpr int multiSelect = 2097152;
    static constexpr int comb = 16777216;
    // Annotation flag bits (/F).
    static constexpr int hiddenAnnotation = 2;
    static constexpr int printAnnotation = 4;

    struct PageOptions {
        // std::nullopt writes no /MediaBox on the page (it then comes from the page tree root).
        std::optional<Rect> mediaBox = letter;
        std::optional<Rect> cropBox{};
        std::optional<int> rotate{};
        std::string extra{};
    };

    struct TextField {
        std::optional<std::string> name{};
        Rect rect{72, 700, 272, 720};
        std::optional<std::string> tooltip{};
        std::optional<std::string> value{};
        std::optional<int> maxLen{};
        int flags = 0;
        std::optional<int> quadding{};
        std::string defaultAppearance = "/Helv 12 Tf 0 g";
        int annotationFlags = printAnnotation;
        // Writes /AP /N drawing the value.
        bool hasAppearance = true;
        std::string extra{};
    };

    struct CheckBox {
        std::optional<std::string> name{};
        Rect rect{72, 650, 86, 664};
        std::optional<std::string> tooltip{};
        std::string onState = "Yes";
        bool checked = false;
        int flags = 0;
        int annotationFlags = printAnnotation;
        // Writes /AP /N with the on-state and /Off.
        bool hasAppearance = true;
        std::string extra{};
    };

    struct RadioButton {
        Rect rect{};
        std::string onState{};
        // Defaults to the current page.
        std::optional<std::size_t> page{};
        std::string extra{};
    };

    struct RadioGroup {
        std::optional<std::string> name{};
        std::optional<std::string> tooltip{};
        std::vector<RadioButton> buttons{};
        // The on-state that is selected (/V on the parent, /AS on the kids).
        std::optional<std::string> selected{};
        int flags = noToggleToOff | radio;
        std::string extra{};
    };

    // A /Opt element: [(export) (label)] when exportValue is set, else the plain string (label).
    struct ChoiceOption {
        std::optional<std::string> exportValue{};
        std::string label{};
    };

    struct ChoiceField {
        std::optional<std::string> name{};
        Rect rect{72, 600, 272, 620};
        std::optional<std::string> tooltip{};
        // A combo box gets /Ff 131072 added; a list box does not.
        bool isCombo = true;
        std::vector<ChoiceOption> options{};
        // Replaces the /Opt written from options, e.g. "[(a) [(b) (B)]]".
        std::optional<std::string> rawOpt{};
        std::optional<std::string> value{};
        // Writes /V as an array of these strings (a multi-select list's selections) in place of
        // value.
        std::vector<std::string> selections{};
        int flags = 0;
        std::string defaultAppearance = "/Helv 12 Tf 0 g";
        int annotationFlags = printAnnotation;
        bool hasAppearance = true;
        std::string extra{};
    };

    struct PushButton {
        std::optional<std::string> name{};
        Rect rect{72, 550, 172, 570};
        std::optional<std::string> tooltip{};
        std::string caption = "Reset";
        int annotationFlags = printAnnotation;
        std::string extra{};
    };

    struct SignatureField {
        std::optional<std::string> name{};
        Rect rect{72, 500, 272, 540};
        // Writes a /V signature dictionary.
        bool isSigned = false;
        int annotationFlags = printAnnotation;
        std::string extra{};
    };

    // One normal appearance stream (/AP /N) with its content operators. An empty state alone
    // writes /N as a single stream; otherwise /N is a dictionary of states, where an empty state
    // is the empty name "/". Streams get /Helv and /ZaDb
    // as resources and the widget's size as /BBox.
    struct Appearance {
        std::string state{};
        std::string content{};
        // False leaves out /Type and /Subtype, as some published forms' appearances do.
        bool isComplete = true;
    };

    // The widget part of a FieldNode.
    struct Widget {
        Rect rect{72, 700, 272, 720};
        // Defaults to the current page.
        std::optional<std::size_t> page{};
        int annotationFlags = printAnnotation;
        // Raw entries such as "/AS /Off" or "/MK << >>".
        std::string entries{};
        std::vector<Appearance> appearances{};
    };

    // A field dictionary with kids, a widget, or both (a node with a widget and no kids is a
    // merged field and widget; a nameless kid with a widget and no entries is a pure widget).
    struct FieldNode {
        std::optional<std::string> name{};
        // Raw field entries such as "/FT /Tx /Ff 4096 /V (x) /TU (Tip)".
        std::string entries{};
        std::optional<Widget> widget{};
        std::vector<FieldNode> kids{};
    };

    struct OutlineItem {
        std::string title{};
        // The page the item goes to; none writes no destination.
        std::optional<std::size_t> page{};
        std::vector<OutlineItem> kids{};
    };

    struct EmbeddedFile {
        std::string name{};
        std::string data{};
        // Replaces the name-tree key as written, e.g. "42" for a key that is not a string.
        std::optional<std::string> rawKey{};
        // False writes a /Filespec dictionary without /EF.
        bool hasStream = true;
        // Compresses the stream with /FlateDecode.
        bool isCompressed = false;
        // Writes /Params << /Size n >> on the stream.
        std::optional<std::size_t> declaredSize{};
    };

    PdfFixtureBuilder& page();
    PdfFixtureBuilder& page(PageOptions options);
    PdfFixtureBuilder& pages(std::size_t count);
    PdfFixtureBuilder& pages(std::size_t count, const PageOptions& options);
    // Values on the page tree root that pages inherit.
    PdfFixtureBuilder& inheritedPageAttributes(std::optional<Rect> mediaBox,
                                               std::optional<int> rotate = std::nullopt);
    // Makes an existing page current. Throws std::out_of_range for a page not added yet.
    PdfFixtureBuilder& onPage(std::size_t pageIndex);
    std::size_t pageCount() const;

    PdfFixtureBuilder& text(double x, double y, const std::string& text, double size = 12);
    PdfFixtureBuilder& line(double x1, double y1, double x2, double y2);
    PdfFixtureBuilder& rectangle(double x, double y, double width, double height);
    PdfFixtureBuilder& content(const std::string& operators);
    // Later content of the current page goes to a new stream (/Contents becomes an array).
    PdfFixtureBuilder& nextContentStream();
    // Places a generated gray bitmap of pixelWidth x pixelHeight in the rectangle.
    PdfFixtureBuilder& image(Rect placement, int pixelWidth, int pixelHeight);

    PdfFixtureBuilder& textField(TextField field);
    PdfFixtureBuilder& checkBox(CheckBox field);
    PdfFixtureBuilder& radioGroup(RadioGroup group);
    PdfFixtureBuilder& choiceField(ChoiceField field);
    PdfFixtureBuilder& pushButton(PushButton field);
    PdfFixtureBuilder& signatureField(SignatureField field);
    PdfFixtureBuilder& field(FieldNode node);

    // Info dictionary entries as text strings, e.g. {{"Title", "Form"}}.
    PdfFixtureBuilder& info(std::vector<std::pair<std::string, std::string>> entries);
    PdfFixtureBuilder& outline(std::vector<OutlineItem> items);
    PdfFixtureBuilder& embeddedFile(EmbeddedFile file);
    // Puts every embedded file in a kid node of its own instead of the root's /Names.
    PdfFixtureBuilder& embeddedFilesInKids(bool inKids = true);
    PdfFixtureBuilder& xfaInCatalog(bool present = true);
    PdfFixtureBuilder& xfaInAcroForm(bool present = true);
    PdfFixtureBuilder& needAppearances(bool value = true);
    // Raw catalog entries, e.g. "/Perms << /DocMDP << >> >>".
    PdfFixtureBuilder& catalogEntries(const std::string& entries);

    // Owner password only (opens without a password); form filling denied unless allowed.
    PdfFixtureBuilder& encryptOwnerOnly(std::string ownerPassword = "owner",
                                        bool allowFormFilling = false);
    // A user password is needed to open the file.
    PdfFixtureBuilder& encryptWithUserPassword(std::string userPassword,
                                               std::string ownerPassword = "owner");
    // 6 (AES-256) by default; 4 writes AES-128.
    PdfFixtureBuilder& encryptionRevision(int revision);

    std::string build() const;
    std::filesystem::path writeTo(const std::filesystem::path& path) const;

    // fieldCount widgets (text fields, check boxes and three-button radio groups) spread over
    // pageCount pages, named like "form[0].page3[0].f12[0]", each page with a text heading.
    static PdfFixtureBuilder generatedForm(std::size_t fieldCount, std::size_t pageCount);
    // A form laid out like the IRS's: every field under one root "topmostSubform[0]", with a kid
    // "Page<n>[0]" per page holding that page's filled text fields "f<n>_<k>[0]" (value
    // "Page <n> value <k>") and a checked box "c<n>[0]", plus "Shared[0]" (value "Shared value")
    // with a widget on the first and on the last page. Every widget has its own appearance;
    // completeAppearances false writes them without /Type and /Subtype.
    static PdfFixtureBuilder rootedForm(std::size_t pageCount, std::size_t fieldsPerPage = 2,
                                        bool completeAppearances = true);
    // The full names rootedForm writes, in page order, "Shared[0]" last.
    static std::vector<std::string> rootedFormFieldNames(std::size_t pageCount,
                                                         std::size_t fieldsPerPage = 2);
    // Pages of Helvetica text lines with an underline rule every fifth line.
    static PdfFixtureBuilder generatedTextDocument(std::size_t pageCount,
                                                   std::size_t linesPerPage = 40);

  private:
    std::size_t currentPage() const;
    std::size_t pageOf(const std::optional<std::size_t>& page) const;

    std::vector<PageOptions> m_pages;
    // Per page, its content streams.
    std::vector<std::vector<std::string>> m_contents;
    struct PageImage {
        std::size_t page = 0;
        Rect placement;
        int width = 0;
        int height = 0;
    };
    std::vector<PageImage> m_images;
    std::optional<std::size_t> m_current;
    std::optional<Rect> m_inheritedMediaBox;
    std::optional<int> m_inheritedRotate;
    std::vector<FieldNode> m_fields;
    std::vector<std::pair<std::string, std::string>> m_info;
    std::vector<OutlineItem> m_outline;
    std::vector<EmbeddedFile> m_files;
    bool m_filesInKids = false;
    bool m_xfaInCatalog = false;
    bool m_xfaInAcroForm = false;
    std::optional<bool> m_needAppearances;
    std::string m_catalogEntries;
    enum class Encryption { none, ownerOnly, userPassword };
    Encryption m_encryption = Encryption::none;
    std::string m_userPassword;
    std::string m_ownerPassword;
    bool m_allowFormFilling = false;
    int m_revision = 6;
};

} // namespace orvane::test
