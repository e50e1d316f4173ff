/*
 * Rebuilds qpdf objects inside another document, m_into, by walking from a source object through
 * what it refers to. copied() is the recursive centre, with limits on nesting and on the items
 * charged along the way. Indirect containers are registered as they are made, so shared objects
 * and loops lead back to one copy. What a limit refuses becomes null or an empty dictionary, and
 * copiedWhole turns an incomplete result into an exception.
 */
#include "core/pdf/detail/PdfPageCopier.h"

#include <stdexcept>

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
        // Whole blocks only: 63 bytes cost 0, 64 cost 1 and 200 cost 3.
        return scalar.getStringValue().size() / 64;
    }
    if (scalar.isName()) {
        return scalar.getName().size() / 64;
    }
    return 0;
}

} // namespace

QPDFObjectHandle PdfPageCopier::copied(QPDFObjectHandle source, int nesting)
{
    if (nesting > maxNesting) {
        leaveOut();
        return QPDFObjectHandle::newNull();
    }
    if (source.isIndirect()) {
        const QPDFObjGen id = source.getObjGen();
        // Looked up before the admission check and the charge below, so a repeated reference
        // repeats neither.
        if (const auto* copy = found(id)) {
            return knownCopy(*copy, id);
        }
        if (m_open.contains(id)) {
            // Met again while it is read, before its copy is made (a form measured first).
            return QPDFObjectHandle::newNull();
        }
        if (!admits(id)) {
            leaveOut();
            return registered(source, QPDFObjectHandle::newNull());
        }
        // Keeps a reference to a page or page tree node from pulling that tree in. This null is
        // not reported through leaveOut().
        if (source.isPageObject() || source.isPagesObject()) {
            return QPDFObjectHandle::newNull();
        }
        if (!source.isStream() && !source.isDictionary() && !source.isArray()) {
            // A fresh object: a copy never points back into the source document.
            return charge(scalarItems(source)) ? source.shallowCopy() : QPDFObjectHandle::newNull();
        }
        if (!charge(1)) {
            return registered(source, QPDFObjectHandle::newNull());
        }
        // A named local, so it lasts through the nested copying below.
        const Copying copying(*this, id);
        if (source.isStream()) {
            return copiedStream(source, nesting);
        }
        if (source.isDictionary()) {
            // Registered while still empty: an entry that refers back to this object finds the
            // copy instead of recursing.
            auto copy =
                registered(source, m_into.makeIndirectObject(QPDFObjectHandle::newDictionary()));
            copyEntries(copy, source, nesting);
            return copy;
        }
        // One for the array was charged above, and its items are charged before any is read: three
        // items make four in all.
        if (!admitsArray(source) || !charge(itemCount(source))) {
            return registered(source, QPDFObjectHandle::newNull());
        }
        return copiedArray(
            source, registered(source, m_into.makeIndirectObject(QPDFObjectHandle::newArray())),
            nesting);
    }
    // Direct values have no object number to register, so they are copied and charged wherever
    // they occur.
    if (!source.isDictionary() && !source.isArray()) {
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

QPDFObjectHandle PdfPageCopier::copiedWhole(QPDFObjectHandle source)
{
    auto copy = copied(source);
    if (!isComplete()) {
        throw std::length_error("object graph too large to copy");
    }
    return copy;
}

// Gives a new indirect dictionary even when the source is not one; it is then empty. The copy is
// not registered, and the skipped keys apply to this level only.
QPDFObjectHandle PdfPageCopier::copiedEntries(QPDFObjectHandle source,
                                              const std::set<std::string>& skipped)
{
    auto copy = m_into.makeIndirectObject(QPDFObjectHandle::newDictionary());
    if (source.isDictionary()) {
        copyEntries(copy, source, 0, skipped);
    }
    return copy;
}

QPDFObjectHandle PdfPageCopier::copiedArray(QPDFObjectHandle source, QPDFObjectHandle copy,
                                            int nesting)
{
    for (auto item : source.aitems()) {
        copy.appendItem(copied(item, nesting + 1));
    }
    return copy;
}

void PdfPageCopier::copyEntries(QPDFObjectHandle into, QPDFObjectHandle source, int nesting,
                                const std::set<std::string>& skipped)
{
    // Not getKeys(): it reads every value to leave out the nulls.
    const auto entries = source.getDictAsMap();
    // All or nothing: a refused dictionary leaves its copy without entries. Skipped keys are
    // charged too.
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

QPDFObjectHandle PdfPageCopier::copiedAsStored(QPDFObjectHandle source, int nesting)
{
    if (const auto* copy = found(source.getObjGen())) {
        return knownCopy(*copy, source.getObjGen());
    }
    const Copying copying(*this, source.getObjGen());
    // Registered before the entries, which may refer back to the stream. /Length is skipped
    // because replaceStreamData sets it from the data.
    auto copy = registered(source, QPDFObjectHandle::newStream(&m_into));
    auto dictionary = copy.getDict();
    copyEntries(dictionary, source.getDict(), nesting, {"/Length"});
    try {
        // An encrypted source gives its data decrypted.
        copy.replaceStreamData(source.getRawStreamData(), dictionary.getKey("/Filter"),
                               dictionary.getKey("/DecodeParms"));
    } catch (const std::exception&) {
        // Unreadable data leaves an empty stream; the nulls remove the filter entries, which would
        // no longer describe it.
        copy.replaceStreamData(std::string(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    }
    return copy;
}

// Keeps the first listing of each indirect object, in order: objects 5, 7, 5 give 5, 7. Direct
// items all stay, since they share the object number 0 and would pass for duplicates.
std::vector<QPDFObjectHandle> PdfPageCopier::listedOnce(QPDFObjectHandle array)
{
    std::vector<QPDFObjectHandle> items;
    std::set<QPDFObjGen> listed;
    for (auto item : array.aitems()) {
        if (!item.isIndirect() || listed.insert(item.getObjGen()).second) {
            items.push_back(item);
        }
    }
    return items;
}

} // namespace orvane::pdf::detail
