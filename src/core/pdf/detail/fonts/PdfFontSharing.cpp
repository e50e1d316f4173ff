/*
 * Gives each font face that successive drawings embedded separately one common subset, and
 * compares two drawn forms without regard to the codes their subsets happen to assign. Both jobs
 * send form content through one token walker, whose callbacks learn of a font selection before the
 * codes that follow it and supply the text written in their place. Sharing drops replaced forms
 * first, then settles the subset of each face while collecting tables of old to new codes, and
 * rewrites the streams last. Comparison puts face identities and mapped texts in place of font
 * names and codes, then compares the resulting strings.
 */
#include "core/pdf/detail/fonts/PdfFontSharing.h"

#include "core/common/Text.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfObjects.h"

#include <qpdf/Constants.h>
#include <qpdf/Pl_QPDFTokenizer.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

namespace orvane::pdf::detail {

namespace {

bool isShown(QPDFObjectHandle widget, QPDFObjectHandle form)
{
    auto normal = widget.getKey("/AP");
    normal = normal.isDictionary() ? normal.getKey("/N") : QPDFObjectHandle::newNull();
    // A widget with no /AP, or whose /N is a dictionary of states instead of a stream, counts as
    // not showing the form.
    return normal.isStream() && sameObject(normal, form);
}

// The slot of a font this layer names "/F<n>" (n - 1), or nullopt for any other name.
std::optional<int> fontSlot(const std::string& name)
{
    constexpr std::size_t maximumDigits = 6;
    // The digit limit keeps std::stoi within the range of int, so it cannot throw. "/F12" gives
    // slot 11, while "/F", "/F1a" and a number of seven digits give nullopt.
    if (name.size() < 3 || name.size() > 2 + maximumDigits || name.compare(0, 2, "/F") != 0 ||
        name.find_first_not_of("0123456789", 2) != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(name.substr(2)) - 1;
}

// Writes content this layer drew again token by token, the one place that reads its text syntax:
// a font is selected by "/F<n> <size> Tf", and glyph codes are four hex digits each in hex strings
// inside TJ arrays (replacement texts are hex strings outside arrays and stay as they are).
// `font` gives what stands for the name of each selected font, `codes` appends what stands for the
// codes of one string, or returns false to end the walk without a result.
class OwnContentWalker : public QPDFObjectHandle::TokenFilter {
  public:
    using FontSelected = std::function<std::string(int slot, const std::string& name)>;
    using CodesFound =
        std::function<bool(const std::vector<std::uint16_t>& codes, std::string& out)>;

    OwnContentWalker(std::size_t size, FontSelected font, CodesFound codes)
        : m_font(std::move(font)), m_codes(std::move(codes))
    {
        m_out.reserve(size);
    }

    void handleToken(QPDFTokenizer::Token const& token) override
    {
        using T = QPDFTokenizer;
        // The tokenizer goes on delivering tokens after a callback has refused, so the rest are
        // dropped here.
        if (m_stopped) {
            return;
        }
        switch (token.getType()) {
        case T::tt_eof:
            return;
        case T::tt_space:
        case T::tt_comment:
            // Copied without counting as an operand, so extra spaces between a font name and its
            // size do not hide the selection.
            m_out += token.getRawValue();
            return;
        case T::tt_array_open:
            ++m_arrays;
            break;
        case T::tt_array_close:
            // Held at zero so that a stray "]" cannot unbalance the depth: from -1 the next "["
            // would only reach 0, and the codes inside it would be passed over.
            m_arrays = std::max(0, m_arrays - 1);
            break;
        case T::tt_word:
            // A name is known to select a font only once its operator arrives. In "/F1 12 Tf" the
            // name is written and remembered, 12 raises the operands to 1, and Tf then triggers
            // the replacement.
            if (m_selection && m_selection->operands == 1 && token.getValue() == "Tf") {
                const std::string name = m_out.substr(m_selection->at, m_selection->length);
                // The offset still holds because output has only been appended since the name was
                // written. The new text may differ in length, which shifts what follows, so the
                // selection must not be used again afterwards.
                m_out.replace(m_selection->at, m_selection->length,
                              m_font(m_selection->slot, name));
            }
            // Every operator ends its operand list, so a name of the same shape given to another
            // operator stays as written.
            m_selection.reset();
            m_out += token.getRawValue();
            return;
        case T::tt_string:
            // The raw token tells a hex string from a literal one in parentheses; the decoded
            // value passed on below no longer shows the difference.
            if (m_arrays > 0 && token.getRawValue().starts_with('<')) {
                m_out += '<';
                if (!m_codes(codesOf(token.getValue()), m_out)) {
                    m_stopped = true;
                    return;
                }
                m_out += '>';
                countOperand();
                return;
            }
            break;
        case T::tt_name:
            if (const auto slot = fontSlot(token.getValue()); slot && m_arrays == 0) {
                // Recorded before the append, so the offset points at the name's first character.
                // The operand count starts at zero because the name itself is not counted.
                m_selection = Selection{m_out.size(), token.getRawValue().size(), *slot, 0};
                m_out += token.getRawValue();
                return;
            }
            break;
        default:
            break;
        }
        countOperand();
        m_out += token.getRawValue();
    }

    std::optional<std::string> result() &&
    {
        // Moves the text out, so a walker gives its result once.
        return m_stopped ? std::nullopt : std::optional<std::string>(std::move(m_out));
    }

  private:
    // A font name written at `at` in the output, and the operands met after it.
    struct Selection {
        // An offset, not a pointer or iterator, because the output string may reallocate as it
        // grows.
        std::size_t at;
        std::size_t length;
        int slot;
        int operands;
    };

    static std::vector<std::uint16_t> codesOf(const std::string& bytes)
    {
        std::vector<std::uint16_t> codes;
        codes.reserve(bytes.size() / 2);
        // Two bytes make a code, high byte first: the string <00410102> gives 0x0041 and 0x0102.
        // An odd last byte is left out.
        for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
            codes.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[k]) << 8 |
                                                       static_cast<unsigned char>(bytes[k + 1])));
        }
        return codes;
    }

    void countOperand()
    {
        if (m_selection) {
            ++m_selection->operands;
        }
    }

    FontSelected m_font;
    CodesFound m_codes;
    std::string m_out;
    std::optional<Selection> m_selection;
    int m_arrays = 0;
    bool m_stopped = false;
};

std::optional<std::string> walkOwnContent(const std::string& content,
                                          OwnContentWalker::FontSelected font,
                                          OwnContentWalker::CodesFound codes)
{
    OwnContentWalker walker(content.size(), std::move(font), std::move(codes));
    Pl_QPDFTokenizer tokenizer("appearance content", &walker);
    tokenizer.write(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    // The pipeline buffers what is written and tokenizes it on finish, so the result may be taken
    // only after this call.
    tokenizer.finish();
    return std::move(walker).result();
}

// Rewrites the glyph codes of the fonts named in `remaps` (slot to old code to new code) in a
// content stream this layer wrote.
std::string
remappedContent(const std::string& content,
                const std::map<int, std::unordered_map<std::uint16_t, std::uint16_t>>& remaps)
{
    // The table of the font in force, set at each Tf and read by the strings after it. Null means
    // the font's codes do not change.
    const std::unordered_map<std::uint16_t, std::uint16_t>* current = nullptr;
    auto remapped = walkOwnContent(
        content,
        [&](int slot, const std::string& name) {
            const auto found = remaps.find(slot);
            current = found == remaps.end() ? nullptr : &found->second;
            // The name stays the same because the resource dictionary gets the new font under the
            // old name.
            return name;
        },
        [&](const std::vector<std::uint16_t>& codes, std::string& out) {
            for (const std::uint16_t code : codes) {
                // A code without an entry in the table is written back unchanged.
                std::uint16_t mapped = code;
                if (current != nullptr) {
                    if (const auto found = current->find(code); found != current->end()) {
                        mapped = found->second;
                    }
                }
                appendHex4(out, mapped);
            }
            return true;
        });
    // Dereferenced without a check because the codes callback above always returns true, so the
    // walk never stops early.
    return std::move(*remapped);
}

void mergeInto(FontUse& into, const FontUse& use)
{
    // Glyph and text pairs already present are kept once. The face is not compared, so both uses
    // must be of the same one.
    into.glyphs.insert(use.glyphs.begin(), use.glyphs.end());
}

// Whether a font holds every glyph, with its text, that the newest drawing's slots of its face
// used.
bool covers(const FontUse& font, const std::vector<std::pair<std::size_t, std::size_t>>& users,
            const std::vector<DrawnAppearanceSet>& sets, std::size_t newest)
{
    for (const auto& [s, slot] : users) {
        if (s != newest) {
            continue;
        }
        const FontUse& use = sets[s].fonts[slot];
        // Both sets are sorted by the same order, as std::includes requires. Pairs are compared,
        // so a glyph the font holds under another text only does not count as covered.
        if (!std::includes(font.glyphs.begin(), font.glyphs.end(), use.glyphs.begin(),
                           use.glyphs.end())) {
            return false;
        }
    }
    return true;
}

std::string streamText(QPDFObjectHandle stream)
{
    // Decodes general filters such as Flate, so callers work on plain content whether or not the
    // stream is compressed.
    const auto data = stream.getStreamData(qpdf_dl_generalized);
    return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// The code to text entries of a character map as this layer writes them: "<code> <text>" lines.
std::unordered_map<std::uint16_t, std::string> mapEntries(const std::string& map)
{
    std::unordered_map<std::uint16_t, std::string> entries;
    std::size_t at = 0;
    while ((at = map.find("\n<", at)) != std::string::npos) {
        const std::size_t close = map.find('>', at + 2);
        const std::size_t open = map.find('<', at + 2);
        const std::size_t end = open == std::string::npos ? open : map.find('>', open);
        // Accepts only a four-digit code, one character between, then the text. With the newline
        // at 10, the code fills 12 to 15, its ">" is at 16 and the next "<" at 18. Other lines are
        // stepped over by one character.
        if (close == std::string::npos || end == std::string::npos || close != at + 6 ||
            open != close + 2) {
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        for (std::size_t d = at + 2; d < close; ++d) {
            code = code << 4 | static_cast<std::uint32_t>(std::max(0, Text::hexDigitValue(map[d])));
        }
        // The text stays as hex digits, which is enough for comparing entries.
        entries[static_cast<std::uint16_t>(code)] = map.substr(open + 1, end - open - 1);
        at = end;
    }
    return entries;
}

// A font as the comparison sees it: the recorded identity of its face and the text each code
// stands for.
struct OwnFont {
    std::string identity;
    std::unordered_map<std::uint16_t, std::string> texts;
};

// A form's content with each font named by its face and each glyph code by its text; nullopt
// when a font of the form is not this layer's.
std::optional<std::string> faceAndTextContent(QPDFObjectHandle form)
{
    if (!form.isStream()) {
        return std::nullopt;
    }
    auto fonts = keyOf(form.getDict().getKey("/Resources"), "/Font");
    std::map<int, OwnFont> bySlot;
    if (fonts.isDictionary()) {
        for (const auto& item : fonts.ditems()) {
            QPDFObjectHandle font = item.second;
            auto identity = keyOf(font, ownFaceKey);
            auto map = keyOf(font, "/ToUnicode");
            const auto slot = fontSlot(item.first);
            if (!identity.isString() || !map.isStream() || !slot) {
                return std::nullopt;
            }
            bySlot[*slot] = {identity.getStringValue(), mapEntries(streamText(map))};
        }
    }
    const OwnFont* current = nullptr;
    auto content = walkOwnContent(
        streamText(form),
        [&](int slot, const std::string& name) {
            const auto found = bySlot.find(slot);
            if (found == bySlot.end()) {
                return name;
            }
            current = &found->second;
            // With code 0003 mapped to 0041, "/F1 12 Tf [<0003>] TJ" becomes "(identity) 12 Tf
            // [<{0041}>] TJ". A subset using 0007 for the same text yields the same string.
            return "(" + current->identity + ")";
        },
        [&](const std::vector<std::uint16_t>& codes, std::string& out) {
            // Codes shown before a known font is selected cannot be given a text, so the whole
            // form is refused.
            if (current == nullptr) {
                return false;
            }
            for (const std::uint16_t code : codes) {
                const auto text = current->texts.find(code);
                out += "{" + (text == current->texts.end() ? "?" : text->second) + "}";
            }
            return true;
        });
    if (!content) {
        return std::nullopt;
    }
    // The box and matrix lead the result, so forms with equal content but different geometry
    // compare as different.
    return form.getDict().getKey("/BBox").unparse() + "\n" +
           form.getDict().getKey("/Matrix").unparse() + "\n" + *content;
}

} // namespace

std::optional<std::set<std::string>> ownFaceIdentities(QPDFObjectHandle form)
{
    auto fonts = form.isStream() ? keyOf(form.getDict().getKey("/Resources"), "/Font")
                                 : QPDFObjectHandle::newNull();
    // A form without a font dictionary gives nullopt, while an empty dictionary gives an empty
    // set.
    if (!fonts.isDictionary()) {
        return std::nullopt;
    }
    std::set<std::string> identities;
    for (const auto& item : fonts.ditems()) {
        QPDFObjectHandle font = item.second;
        auto identity = keyOf(font, ownFaceKey);
        if (!identity.isString()) {
            return std::nullopt;
        }
        identities.insert(identity.getStringValue());
    }
    return identities;
}

bool drawsTheSame(QPDFObjectHandle earlier, QPDFObjectHandle now)
{
    const auto before = faceAndTextContent(earlier);
    // Two forms that cannot be read this way would compare equal as nullopt, hence the check on
    // the first.
    return before && before == faceAndTextContent(now);
}

void shareFonts(QPDF& pdf, std::vector<DrawnAppearanceSet>& sets, DrawnAppearanceSet added)
{
    sets.push_back(std::move(added));
    if (sets.size() < 2) {
        return;
    }
    // Forms replaced since (a field drawn again) no longer count.
    for (auto& set : sets) {
        std::erase_if(set.widgetForms,
                      [](const auto& entry) { return !isShown(entry.first, entry.second); });
    }
    // Indices into the sets are taken only after this, since erasing moves the later ones.
    std::erase_if(sets, [](const DrawnAppearanceSet& set) { return set.widgetForms.empty(); });

    // Faces in the order first met, each with the sets and slots using it.
    std::vector<const FontFace*> faces;
    // Keyed by pointer, whose order can vary between runs; the separate list of faces keeps the
    // order of embedding steady.
    std::map<const FontFace*, std::vector<std::pair<std::size_t, std::size_t>>> users;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t slot = 0; slot < sets[s].fonts.size(); ++slot) {
            const FontFace* face = sets[s].fonts[slot].face;
            auto& list = users[face];
            if (list.empty()) {
                faces.push_back(face);
            }
            list.emplace_back(s, slot);
        }
    }
    std::vector<std::map<int, std::unordered_map<std::uint16_t, std::uint16_t>>> remaps(
        sets.size());
    for (const FontFace* face : faces) {
        const auto& list = users[face];
        // Also true for a face with a single user, which needs no work.
        const bool shared = std::all_of(list.begin(), list.end(), [&](const auto& user) {
            return sets[user.first].embedded[user.second].font.isSameObjectAs(
                sets[list.front().first].embedded[list.front().second].font);
        });
        if (shared) {
            continue;
        }
        // Usually all but the newest drawing share a subset already, and it holds the glyphs the
        // newest drew (another keystroke in the same field): only the newest is rewritten.
        const std::size_t newest = sets.size() - 1;
        std::vector<std::pair<std::size_t, std::size_t>> rewritten = list;
        FontUse all{face, {}};
        EmbeddedFont embedded;
        const auto older = std::find_if(list.begin(), list.end(),
                                        [&](const auto& user) { return user.first != newest; });
        // Requires the older users to hold one and the same font object, since only then can one
        // of them stand for the rest.
        const bool olderShare =
            older != list.end() && std::all_of(list.begin(), list.end(), [&](const auto& user) {
                return user.first == newest ||
                       sets[user.first].embedded[user.second].font.isSameObjectAs(
                           sets[older->first].embedded[older->second].font);
            });
        if (olderShare && covers(sets[older->first].fonts[older->second], list, sets, newest)) {
            all = sets[older->first].fonts[older->second];
            embedded = sets[older->first].embedded[older->second];
            // The older forms already use the codes of the subset being kept, so their streams and
            // resources stay untouched.
            std::erase_if(rewritten, [&](const auto& user) { return user.first != newest; });
        } else {
            for (const auto& [s, slot] : list) {
                mergeInto(all, sets[s].fonts[slot]);
            }
            embedded = embedFont(pdf, all);
        }
        for (const auto& [s, slot] : rewritten) {
            auto& remap = remaps[s][static_cast<int>(slot)];
            // Joins old and new codes through the glyph and text they share: a pair shown by 3
            // before and 7 now gives 3 to 7. This must run before the slot's embedded font is
            // overwritten below, which discards the old codes.
            for (const auto& [glyphText, code] : sets[s].embedded[slot].codes) {
                remap[code] = embedded.codes.at(glyphText);
            }
            // Records the full glyph set of the subset, not just what this drawing used, so the
            // next call can test coverage against it.
            sets[s].fonts[slot] = all;
            sets[s].embedded[slot] = embedded;
            // The forms of a set share this dictionary, so one replacement reaches them all. Their
            // codes match the new font only after the loop below.
            sets[s].resources.getKey("/Font").replaceKey("/F" + std::to_string(slot + 1),
                                                         embedded.font);
        }
    }
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (remaps[s].empty()) {
            continue;
        }
        // Runs once per form after all faces are settled, so a form using several faces has its
        // codes replaced in a single pass from old to new.
        for (auto& [widget, form] : sets[s].widgetForms) {
            form.replaceStreamData(flateCompressed(remappedContent(streamText(form), remaps[s])),
                                   QPDFObjectHandle::newName("/FlateDecode"),
                                   QPDFObjectHandle::newNull());
        }
    }
}

} // namespace orvane::pdf::detail
