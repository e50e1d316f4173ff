/*
 * Lets widget drawings made at different times use one embedded subset per font face, and compares
 * two drawn forms by face and text instead of by glyph code. The caller keeps a list of drawn sets
 * and passes it to shareFonts with each new one. That call drops forms no longer shown, picks or
 * embeds a subset for a face whose users differ, and then rewrites the glyph codes in the affected
 * content streams. Codes depend on the subset, so drawsTheSame first turns them back into text
 * through each font's ToUnicode map. Both paths scan the plain content syntax this layer writes
 * and are not general PDF parsers.
 */
#include "core/pdf/detail/PdfFontSharing.h"

#include "core/common/Text.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfWidgetFields.h"

#include <qpdf/Constants.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace orvane::pdf::detail {

namespace {

// Compares object identity, not content: a form counts as shown only while it is itself the
// widget's /AP /N stream. A missing /AP, or an /N that is a dictionary of states, gives false.
bool isShown(QPDFObjectHandle widget, QPDFObjectHandle form)
{
    auto normal = widget.getKey("/AP");
    normal = normal.isDictionary() ? normal.getKey("/N") : QPDFObjectHandle::newNull();
    return normal.isStream() && sameObject(normal, form);
}

// Rewrites the glyph codes of the fonts named in `remaps` (slot to old code to new code) in a
// content stream this layer wrote: glyph codes are the hex strings inside TJ arrays, written after
// a "/F<n> <size> Tf"; replacement texts sit outside arrays and stay as they are.
std::string
remappedContent(const std::string& content,
                const std::map<int, std::unordered_map<std::uint16_t, std::uint16_t>>& remaps)
{
    // A single pass copies everything except the hex strings it translates. `current` is the code
    // map of the font last selected, and stays null while that font is not being rewritten, so its
    // strings are copied unchanged.
    std::string out;
    out.reserve(content.size());
    const std::unordered_map<std::uint16_t, std::uint16_t>* current = nullptr;
    bool inArray = false;
    for (std::size_t i = 0; i < content.size();) {
        const char c = content[i];
        if (c == '/' && i + 1 < content.size() && content[i + 1] == 'F' && !inArray) {
            std::size_t end = i + 2;
            int slot = 0;
            while (end < content.size() && content[end] >= '0' && content[end] <= '9') {
                slot = slot * 10 + (content[end] - '0');
                ++end;
            }
            // Only a name with digits whose line ends in " Tf" switches fonts; any other name is
            // copied and leaves `current` alone. Resource names count from 1 and slots from 0, so
            // "/F2 12 Tf" looks up slot 1.
            const std::size_t lineEnd = content.find('\n', end);
            if (end > i + 2 && lineEnd != std::string::npos &&
                content.compare(lineEnd - 3, 3, " Tf") == 0) {
                const auto found = remaps.find(slot - 1);
                current = found == remaps.end() ? nullptr : &found->second;
            }
            out.append(content, i, end - i);
            i = end;
            continue;
        }
        if (c == '[') {
            inArray = true;
        } else if (c == ']') {
            inArray = false;
        } else if (c == '<' && inArray && current != nullptr) {
            const std::size_t close = content.find('>', i);
            if (close == std::string::npos) {
                break;
            }
            out += '<';
            // Each code is four hex digits, so "<0003001F>" is read as 3 and then 31. A code
            // without an entry in the map is written back with its own value.
            for (std::size_t k = i + 1; k + 3 < close; k += 4) {
                std::uint32_t code = 0;
                for (std::size_t d = 0; d < 4; ++d) {
                    code = code << 4 | static_cast<std::uint32_t>(
                                           std::max(0, Text::hexDigitValue(content[k + d])));
                }
                const auto mapped = current->find(static_cast<std::uint16_t>(code));
                appendHex4(out, mapped == current->end() ? code : mapped->second);
            }
            out += '>';
            i = close + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void mergeInto(FontUse& into, const FontUse& use)
{
    into.glyphs.insert(use.glyphs.begin(), use.glyphs.end());
}

// Whether a font holds every glyph, with its text, that the newest drawing's slots of its face
// used.
bool covers(const FontUse& font, const std::vector<std::pair<std::size_t, std::size_t>>& users,
            const std::vector<DrawnAppearanceSet>& sets, std::size_t newest)
{
    // Slots of older sets are skipped, because the caller has already established that they use
    // this font.
    for (const auto& [s, slot] : users) {
        if (s != newest) {
            continue;
        }
        const FontUse& use = sets[s].fonts[slot];
        // The entries compared are glyph and text pairs, so a glyph the font holds with a
        // different text counts as not covered. std::includes needs sorted ranges, which the
        // ordered map provides.
        if (!std::includes(font.glyphs.begin(), font.glyphs.end(), use.glyphs.begin(),
                           use.glyphs.end())) {
            return false;
        }
    }
    return true;
}

// Returns the decoded bytes as a copy, so the string outlives qpdf's buffer, which is released on
// return.
std::string streamText(QPDFObjectHandle stream)
{
    const auto data = stream.getStreamData(qpdf_dl_generalized);
    return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// The code to text entries of a character map as this layer writes them: "<code> <text>" lines.
std::unordered_map<std::uint16_t, std::string> mapEntries(const std::string& map)
{
    std::unordered_map<std::uint16_t, std::string> entries;
    std::size_t at = 0;
    // The offsets accept only a four-digit code, one separator and a text. For "\n<0003> <0041>"
    // with the newline at `at`, the first '>' is at at + 6 and the second '<' at at + 8, giving
    // entry 3 the text "0041". Lines of another shape are stepped over, and a later line for the
    // same code replaces the earlier one.
    while ((at = map.find("\n<", at)) != std::string::npos) {
        const std::size_t close = map.find('>', at + 2);
        const std::size_t open = map.find('<', at + 2);
        const std::size_t end = open == std::string::npos ? open : map.find('>', open);
        if (close == std::string::npos || end == std::string::npos || close != at + 6 ||
            open != close + 2) {
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        for (std::size_t d = at + 2; d < close; ++d) {
            code = code << 4 | static_cast<std::uint32_t>(std::max(0, Text::hexDigitValue(map[d])));
        }
        entries[static_cast<std::uint16_t>(code)] = map.substr(open + 1, end - open - 1);
        at = end;
    }
    return entries;
}

// What a slot number and a glyph code mean in one form: the face identity stored in the font, and
// each code's text as the hex digits found in its ToUnicode map.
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
    // A single font without a face identity, a ToUnicode stream or a name of the form /F plus
    // digits rejects the whole form, since its codes could not be turned into text.
    if (fonts.isDictionary()) {
        for (const auto& item : fonts.ditems()) {
            const std::string& name = item.first;
            QPDFObjectHandle font = item.second;
            auto identity = keyOf(font, ownFaceKey);
            auto map = keyOf(font, "/ToUnicode");
            if (!identity.isString() || !map.isStream() || name.size() < 3 ||
                name.compare(0, 2, "/F") != 0 ||
                name.find_first_not_of("0123456789", 2) != std::string::npos) {
                return std::nullopt;
            }
            bySlot[std::stoi(name.substr(2))] = {identity.getStringValue(),
                                                 mapEntries(streamText(map))};
        }
    }
    const std::string content = streamText(form);
    // The box and matrix lead the result, so forms with equal text but a different size or
    // placement compare as different.
    std::string out = form.getDict().getKey("/BBox").unparse() + "\n" +
                      form.getDict().getKey("/Matrix").unparse() + "\n";
    const OwnFont* current = nullptr;
    bool inArray = false;
    for (std::size_t i = 0; i < content.size();) {
        const char c = content[i];
        if (c == '/' && i + 1 < content.size() && content[i + 1] == 'F' && !inArray) {
            std::size_t end = i + 2;
            int slot = 0;
            while (end < content.size() && content[end] >= '0' && content[end] <= '9') {
                slot = slot * 10 + (content[end] - '0');
                ++end;
            }
            // The identity replaces the slot name, so the same face compares equal whichever slot
            // it has. For a face with identity X whose code 3 stands for 0041, "/F2 12 Tf" becomes
            // "(X) 12 Tf" and "[<0003>]" becomes "[<{0041}>]". Sizes, positions and the numbers
            // inside arrays are copied and still have to match.
            const auto found = bySlot.find(slot);
            if (end > i + 2 && found != bySlot.end()) {
                current = &found->second;
                out += "(" + current->identity + ")";
            } else {
                out.append(content, i, end - i);
            }
            i = end;
            continue;
        }
        if (c == '[') {
            inArray = true;
        } else if (c == ']') {
            inArray = false;
        } else if (c == '<' && inArray) {
            const std::size_t close = content.find('>', i);
            // A hex string shown before any known font was selected has no readable codes, so the
            // form is given up instead of being compared in part.
            if (close == std::string::npos || current == nullptr) {
                return std::nullopt;
            }
            out += '<';
            for (std::size_t k = i + 1; k + 3 < close; k += 4) {
                std::uint32_t code = 0;
                for (std::size_t d = 0; d < 4; ++d) {
                    code = code << 4 | static_cast<std::uint32_t>(
                                           std::max(0, Text::hexDigitValue(content[k + d])));
                }
                const auto text = current->texts.find(static_cast<std::uint16_t>(code));
                out += "{" + (text == current->texts.end() ? "?" : text->second) + "}";
            }
            out += '>';
            i = close + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

// Collects the distinct face identities of a form's fonts. The result is nullopt when the form is
// not a stream, has no font dictionary or holds a font without an identity; an empty font
// dictionary gives an empty set.
std::optional<std::set<std::string>> ownFaceIdentities(QPDFObjectHandle form)
{
    auto fonts = form.isStream() ? keyOf(form.getDict().getKey("/Resources"), "/Font")
                                 : QPDFObjectHandle::newNull();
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

// The check on `before` matters because two empty optionals compare equal: without it, two forms
// that cannot be read would count as the same drawing.
bool drawsTheSame(QPDFObjectHandle earlier, QPDFObjectHandle now)
{
    const auto before = faceAndTextContent(earlier);
    return before && before == faceAndTextContent(now);
}

// Adds the new drawing and brings the faces it has in common with earlier ones onto one subset.
// The new forms must already be their widgets' normal appearance, otherwise the pruning below
// drops them. A first drawing has nothing to share with and keeps its fonts as embedded.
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
    // Has to run before `users` is built, because that map and `remaps` refer to sets by index and
    // erasing a set shifts the later ones.
    std::erase_if(sets, [](const DrawnAppearanceSet& set) { return set.widgetForms.empty(); });

    // Faces in the order first met, each with the sets and slots using it.
    std::vector<const FontFace*> faces;
    // Keyed by pointer, so its own order could differ from run to run; `faces` fixes the order in
    // which subsets are embedded.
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
    // One entry per set: slot, counted from 0, to old code to new code. It is filled for all faces
    // first, so that a form using several of them is rewritten once.
    std::vector<std::map<int, std::unordered_map<std::uint16_t, std::uint16_t>>> remaps(
        sets.size());
    for (const FontFace* face : faces) {
        const auto& list = users[face];
        // A face with a single user passes this test trivially and is left alone.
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
        const bool olderShare =
            older != list.end() && std::all_of(list.begin(), list.end(), [&](const auto& user) {
                return user.first == newest ||
                       sets[user.first].embedded[user.second].font.isSameObjectAs(
                           sets[older->first].embedded[older->second].font);
            });
        // If the older sets share a subset holding glyphs a, b and c and the newest drew a and b,
        // that subset is reused and only the newest set is rewritten. Had it drawn d as well, the
        // union of the glyphs would be embedded as a new subset and every user of the face
        // rewritten.
        if (olderShare && covers(sets[older->first].fonts[older->second], list, sets, newest)) {
            all = sets[older->first].fonts[older->second];
            embedded = sets[older->first].embedded[older->second];
            std::erase_if(rewritten, [&](const auto& user) { return user.first != newest; });
        } else {
            for (const auto& [s, slot] : list) {
                mergeInto(all, sets[s].fonts[slot]);
            }
            embedded = embedFont(pdf, all);
        }
        for (const auto& [s, slot] : rewritten) {
            auto& remap = remaps[s][static_cast<int>(slot)];
            // The face's glyph id links the two subsets: a glyph with code 2 in the old one and 5
            // in the new gives remap[2] = 5. This must be read before `embedded` is replaced
            // below, or the old codes are lost. at() throws if the chosen subset lacks a glyph.
            for (const auto& [glyphText, code] : sets[s].embedded[slot].codes) {
                remap[code] = embedded.codes.at(glyphText);
            }
            // The slot records the whole subset's glyphs, not just its own, so the next call can
            // test a newer drawing against everything the font holds.
            sets[s].fonts[slot] = all;
            sets[s].embedded[slot] = embedded;
            // Copies of a qpdf handle refer to the same dictionary, so the replacement takes
            // effect in the set's resources. The slot keeps its name, which is why the Tf lines
            // need no change.
            sets[s].resources.getKey("/Font").replaceKey("/F" + std::to_string(slot + 1),
                                                         embedded.font);
        }
    }
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (remaps[s].empty()) {
            continue;
        }
        // Codes are translated from the old subset to the new exactly once, so a form must not be
        // listed twice in its set: a second pass would treat new codes as old ones.
        for (auto& [widget, form] : sets[s].widgetForms) {
            const auto data = form.getStreamData(qpdf_dl_generalized);
            const std::string content(reinterpret_cast<const char*>(data->getBuffer()),
                                      data->getSize());
            // The new data is compressed here, so the filter is set along with it, and the null
            // decode parameters replace whatever belonged to the previous data.
            form.replaceStreamData(flateCompressed(remappedContent(content, remaps[s])),
                                   QPDFObjectHandle::newName("/FlateDecode"),
                                   QPDFObjectHandle::newNull());
        }
    }
}

} // namespace orvane::pdf::detail
