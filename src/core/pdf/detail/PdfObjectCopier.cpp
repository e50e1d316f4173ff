/*
 * Deep-copies PDF objects into the document m_into and can narrow a page's resources to the names
 * its content uses. Control centres on copied: it looks an indirect object up in m_copied, charges
 * it to the budget, then hands containers to copyEntries or copiedArray and streams to
 * copiedStream, which come back to copied one level deeper. An indirect container is registered in
 * m_copied before it is filled and stays in m_open until it is done, so a reference back to it
 * ends as null. copiedResources runs namesUsedBy first and falls back to copied when that gives no
 * answer.
 */
#include "core/pdf/detail/PdfObjectCopier.h"

#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"
#include "core/pdf/detail/PdfStreamData.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace orvane::pdf::detail {

namespace {

std::size_t itemCount(QPDFObjectHandle array)
{
    return static_cast<std::size_t>(array.getArrayNItems());
}

// A long string or name counts as an item for each 64 bytes it holds, about what an item takes in
// memory: a short one is in its container's count.
std::size_t scalarItems(QPDFObjectHandle scalar)
{
    if (scalar.isString()) {
        // Integer division drops the remainder: 63 bytes cost 0, 64 cost 1 and 200 cost 3.
        return scalar.getStringValue().size() / 64;
    }
    if (scalar.isName()) {
        return scalar.getName().size() / 64;
    }
    return 0;
}

// The resource categories whose entries content names.
constexpr std::array<std::string_view, 7> namedCategories = {
    "/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"};

bool isDelimiter(char c)
{
    // White space ends a name just as the PDF delimiters do, so "/F1 12 Tf" yields /F1 and
    // "[/A/B]" yields /A and /B.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '(' ||
           c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// Every name token of the data, #xx escapes decoded. A name inside a string, a comment or an
// inline image's bytes counts too: that only keeps a resource more.
void addNames(std::string_view data, std::set<std::string>& names)
{
    std::size_t i = data.find('/');
    while (i != std::string_view::npos) {
        std::string name = "/";
        std::size_t j = i + 1;
        while (j < data.size() && !isDelimiter(data[j])) {
            // An escape needs two hex digits after the #, so /A#20B becomes "/A B"; a # without
            // them is kept as it stands.
            if (data[j] == '#' && j + 2 < data.size() && Text::hexDigitValue(data[j + 1]) >= 0 &&
                Text::hexDigitValue(data[j + 2]) >= 0) {
                name += static_cast<char>(Text::hexDigitValue(data[j + 1]) * 16 +
                                          Text::hexDigitValue(data[j + 2]));
                j += 3;
            } else {
                name += data[j++];
            }
        }
        names.insert(std::move(name));
        // The search resumes at j, so a slash that ended this name starts the next one.
        i = data.find('/', j);
    }
}

// Appends the data of a stream, or of each stream of an array, each once; false past the limit
// or where the data cannot be decoded.
bool appendContent(QPDFObjectHandle content, std::string& into, std::size_t limit,
                   std::set<QPDFObjGen>& read)
{
    std::vector<QPDFObjectHandle> streams;
    if (content.isArray()) {
        for (auto item : content.aitems()) {
            streams.push_back(item);
        }
    } else {
        streams.push_back(content);
    }
    for (auto stream : streams) {
        // Items that are not streams are skipped without failing. An indirect stream is read only
        // the first time its id enters the set, which namesUsedBy shares between page content,
        // appearances and forms, so a repeat uses up none of the limit.
        if (!stream.isStream() ||
            (stream.isIndirect() && !read.insert(stream.getObjGen()).second)) {
            continue;
        }
        const auto data = appendStreamData(stream, into, limit);
        if (!data.isWithinLimit || !data.isDecoded) {
            return false;
        }
        // Keeps a token at the end of one stream from running into the next: /F and 1 would
        // otherwise read as /F1.
        into += '\n';
    }
    return true;
}

} // namespace

std::optional<std::set<std::string>>
PdfObjectCopier::namesUsedBy(QPDFObjectHandle page, QPDFObjectHandle resources, std::size_t limit)
{
    std::string data;
    std::set<QPDFObjGen> read;
    // Failure gives no result at all, not a partial set: with names lacking, copiedResources would
    // drop resources the page draws with.
    if (!appendContent(page.getKey("/Contents"), data, limit, read)) {
        return std::nullopt;
    }
    if (auto annots = page.getKey("/Annots"); annots.isArray()) {
        for (auto annotation : listedOnce(annots)) {
            auto appearances =
                annotation.isDictionary() ? annotation.getKey("/AP") : QPDFObjectHandle::newNull();
            if (!appearances.isDictionary()) {
                continue;
            }
            // Each kind holds either one stream or a dictionary of streams keyed by state, such as
            // /Off for a check box.
            for (const char* kind : {"/N", "/R", "/D"}) {
                auto states = appearances.getKey(kind);
                std::vector<QPDFObjectHandle> forms;
                if (states.isStream()) {
                    forms.push_back(states);
                } else if (states.isDictionary()) {
                    for (auto [state, form] : states.getDictAsMap()) {
                        forms.push_back(form);
                    }
                }
                for (auto& form : forms) {
                    // A form with its own /Resources dictionary resolves its names there, so only
                    // a form without one adds to the page's names.
                    if (form.isStream() && !form.getDict().getKey("/Resources").isDictionary() &&
                        !appendContent(form, data, limit, read)) {
                        return std::nullopt;
                    }
                }
            }
        }
    }
    std::set<std::string> names;
    addNames(data, names);
    // A form the page draws that has no resources of its own draws with the page's: its names
    // count too, and those of the forms it draws in turn.
    auto xobjects = keyOf(resources, "/XObject");
    std::set<std::string> followed;
    // Repeats until a round adds no name. If the page names /A, form /A names /B and form /B names
    // /F1, the first round adds /B, the second /F1, and the third finds no form to follow.
    for (bool added = xobjects.isDictionary(); added;) {
        added = false;
        std::string more;
        for (const auto& name : names) {
            // A name enters followed once, so forms that name each other cannot keep the loop
            // going.
            if (!xobjects.hasKey(name) || !followed.insert(name).second) {
                continue;
            }
            auto form = xobjects.getKey(name);
            if (form.isStream() && !form.getDict().getKey("/Resources").isDictionary()) {
                // What data already holds is taken off the limit; the comparison keeps the
                // unsigned subtraction from wrapping when data has reached or passed it.
                if (!appendContent(form, more, limit > data.size() ? limit - data.size() : 0,
                                   read)) {
                    return std::nullopt;
                }
            }
        }
        if (!more.empty()) {
            data += more;
            const std::size_t before = names.size();
            addNames(more, names);
            added = names.size() != before;
        }
    }
    return names;
}

QPDFObjectHandle PdfObjectCopier::copiedResources(QPDFObjectHandle page, QPDFObjectHandle resources)
{
    if (!resources.isDictionary()) {
        return copied(resources);
    }
    const auto used = namesUsedBy(page, resources);
    if (!used) {
        return copied(resources);
    }
    if (resources.isIndirect()) {
        if (m_open.contains(resources.getObjGen())) {
            return QPDFObjectHandle::newNull();
        }
    }
    const auto entries = resources.getDictAsMap();
    // One item for the dictionary and one for each entry: three entries charge 4.
    if (!charge(1 + entries.size())) {
        return QPDFObjectHandle::newNull();
    }
    // This dictionary is not put in m_copied: it fits one page alone, and another page sharing the
    // same resources needs its own names kept.
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto [key, item] : entries) {
        const bool isNamed =
            std::find(namedCategories.begin(), namedCategories.end(), key) != namedCategories.end();
        // An entry outside the named categories, such as /ProcSet, or one that is no plain
        // dictionary cannot be filtered by name and is copied whole.
        if (!isNamed || !item.isDictionary() || item.isStream()) {
            copy.replaceKey(key, copied(item, 1));
            continue;
        }
        if (!charge(1)) {
            // charge has already marked the copy incomplete, so the categories finished so far are
            // returned.
            return copy;
        }
        auto category = QPDFObjectHandle::newDictionary();
        // Looked up by the names used, so a vast category costs what the page names of it.
        for (const auto& name : *used) {
            if (item.hasKey(name)) {
                if (!charge(1)) {
                    break;
                }
                // Nesting counts as it would in copied: resources at 0, category at 1, its entry
                // at 2.
                category.replaceKey(name, copied(item.getKey(name), 2));
            }
        }
        copy.replaceKey(key, category);
    }
    return copy;
}

QPDFObjectHandle PdfObjectCopier::copied(QPDFObjectHandle source, int nesting)
{
    // The null is not registered, so the same object met nearer the top can still be copied.
    if (nesting > maxCopyNesting) {
        leaveOut();
        return QPDFObjectHandle::newNull();
    }
    if (source.isIndirect()) {
        const QPDFObjGen id = source.getObjGen();
        // Looked up before admits and the budget, so a repeat costs nothing and a page given
        // through copyAs resolves to its copy instead of the null that pages get below.
        if (const auto* copy = found(id)) {
            return knownCopy(*copy, id);
        }
        if (m_open.contains(id)) {
            // Met again while it is read, before its copy is made (a form measured first).
            return QPDFObjectHandle::newNull();
        }
        // The refusal is registered as null, so later references get it without asking or charging
        // again.
        if (!admits(id)) {
            leaveOut();
            return registered(source, QPDFObjectHandle::newNull());
        }
        // Following a page, for instance from an annotation's /P, would pull its page tree along.
        // The null is not registered because emplace keeps the first entry, and a later copyAs for
        // this page would then have no effect.
        if (source.isPageObject() || source.isPagesObject()) {
            return QPDFObjectHandle::newNull();
        }
        if (!source.isStream() && !source.isDictionary() && !source.isArray()) {
            // A fresh object: a copy never points back into the source document. A long string
            // stored once and named by every field is copied once, as one object, and charged
            // once.
            const std::size_t items = scalarItems(source);
            if (!charge(items)) {
                return registered(source, QPDFObjectHandle::newNull());
            }
            // A short scalar becomes a direct value wherever it is used; a string of 6400 bytes
            // costs 100 items once and is shared as one indirect object.
            return items == 0 ? source.shallowCopy()
                              : registered(source, m_into.makeIndirectObject(source.shallowCopy()));
        }
        // Pays for the container itself; contents are charged on top before they are copied, so an
        // array of 3 numbers costs 1 + 3 = 4.
        if (!charge(1)) {
            return registered(source, QPDFObjectHandle::newNull());
        }
        const Copying copying(*this, id);
        if (source.isStream()) {
            return copiedStream(source, nesting);
        }
        if (source.isDictionary()) {
            auto copy =
                registered(source, m_into.makeIndirectObject(QPDFObjectHandle::newDictionary()));
            copyEntries(copy, source, nesting);
            return copy;
        }
        if (!admitsArray(source) || !charge(itemCount(source))) {
            return registered(source, QPDFObjectHandle::newNull());
        }
        return copiedArray(
            source, registered(source, m_into.makeIndirectObject(QPDFObjectHandle::newArray())),
            nesting);
    }
    if (!source.isDictionary() && !source.isArray()) {
        // A short scalar costs 0, so it is still copied when the budget is spent.
        return charge(scalarItems(source)) ? source.shallowCopy() : QPDFObjectHandle::newNull();
    }
    if (!charge(1)) {
        return QPDFObjectHandle::newNull();
    }
    if (source.isDictionary()) {
        auto copy = QPDFObjectHandle::newDictionary();
        copyEntries(copy, source, nesting);
        return copy;
    }
    if (!admitsArray(source) || !charge(itemCount(source))) {
        return QPDFObjectHandle::newNull();
    }
    return copiedArray(source, QPDFObjectHandle::newArray(), nesting);
}

QPDFObjectHandle PdfObjectCopier::copiedWhole(QPDFObjectHandle source)
{
    auto copy = copied(source);
    if (!isComplete()) {
        throw pdfError(PdfDocumentError::tooLargeToCopy);
    }
    return copy;
}

QPDFObjectHandle PdfObjectCopier::copiedEntries(QPDFObjectHandle source,
                                                const std::set<std::string>& skipped)
{
    auto copy = m_into.makeIndirectObject(QPDFObjectHandle::newDictionary());
    if (source.isDictionary()) {
        copyEntries(copy, source, 0, skipped);
    }
    return copy;
}

QPDFObjectHandle PdfObjectCopier::copiedArray(QPDFObjectHandle source, QPDFObjectHandle copy,
                                              int nesting)
{
    for (auto item : source.aitems()) {
        // An item left out becomes null and keeps its place, so the positions of the others hold.
        // The caller has already charged one for each item.
        copy.appendItem(copied(item, nesting + 1));
    }
    return copy;
}

void PdfObjectCopier::copyEntries(QPDFObjectHandle into, QPDFObjectHandle source, int nesting,
                                  const std::set<std::string>& skipped)
{
    // Not getKeys(): it reads every value to leave out the nulls.
    const auto entries = source.getDictAsMap();
    // Charged in full before the first entry is copied, skipped ones included, so a refusal adds
    // no entry at all rather than some of them.
    if (!admitsEntries(entries.size()) || !charge(entries.size())) {
        leaveOut();
        return;
    }
    for (auto [key, item] : entries) {
        if (!skipped.contains(key)) {
            copyEntry(into, key, item, nesting);
        }
    }
}

QPDFObjectHandle PdfObjectCopier::copiedAsStored(QPDFObjectHandle source, int nesting)
{
    // Looked up again because a derived class can call this directly, without the checks in
    // copied.
    if (const auto* copy = found(source.getObjGen())) {
        return knownCopy(*copy, source.getObjGen());
    }
    // When copied has opened this id already, this guard is not the first and leaves it in m_open;
    // the outer guard removes it.
    const Copying copying(*this, source.getObjGen());
    auto copy = registered(source, QPDFObjectHandle::newStream(&m_into));
    auto dictionary = copy.getDict();
    // /Length is left out because replaceStreamData sets it from the data it is given.
    copyEntries(dictionary, source.getDict(), nesting, {"/Length"});
    // The filter entries come from the copied dictionary, not the source's, so they belong to the
    // new document.
    try {
        // An encrypted source gives its data decrypted.
        copy.replaceStreamData(source.getRawStreamData(), dictionary.getKey("/Filter"),
                               dictionary.getKey("/DecodeParms"));
    } catch (const std::exception&) {
        // Empty data has nothing to decode, so the filter entries are given as null.
        copy.replaceStreamData(std::string(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    }
    return copy;
}

std::vector<QPDFObjectHandle> PdfObjectCopier::listedOnce(QPDFObjectHandle array)
{
    std::vector<QPDFObjectHandle> items;
    std::set<QPDFObjGen> listed;
    for (auto item : array.aitems()) {
        // Direct items have no id to compare and are kept each time: [5 0 R 5 0 R << >> << >>]
        // gives three items, in order.
        if (!item.isIndirect() || listed.insert(item.getObjGen()).second) {
            items.push_back(item);
        }
    }
    return items;
}

} // namespace orvane::pdf::detail
