#pragma once

// Internal to the PDF layer: the one way objects are copied into another document. The page copy,
// page assembly and flattening take what they meet as it is; the page text copy bounds and decodes
// what it meets through the hooks.

#include "core/pdf/PdfLimits.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// Copies objects into another document. Each object is copied once however often it is listed.
// An object reached again from inside its own copy (a font map that uses itself, an action that
// follows itself) is null there: a reader that follows such a loop recurses until its stack ends,
// and no object needs itself to draw. Pages met on the way become null, except those copied as
// another object (copyAs). Nesting deeper than any real page's objects is left out; it also
// bounds the recursion. Every container, array item, dictionary entry and 64 bytes of a string
// copied is charged to one budget per source document, the same for every source however large
// its file, so a few kilobytes holding an array of a million numbers, or a file of a few megabytes
// holding a million entries, are not copied. A long string stored once is copied once however
// often it is named. What passes the budget is left out.
class PdfObjectCopier {
  public:
    explicit PdfObjectCopier(QPDF& into) : m_into(into), m_itemsLeft(maxCopiedItems) {}
    virtual ~PdfObjectCopier() = default;
    PdfObjectCopier(const PdfObjectCopier&) = delete;
    PdfObjectCopier& operator=(const PdfObjectCopier&) = delete;

    // `source` is copied as `copy` wherever it is met (the page an annotation names).
    void copyAs(QPDFObjectHandle source, QPDFObjectHandle copy)
    {
        m_copied.emplace(source.getObjGen(), copy);
    }
    QPDFObjectHandle copied(QPDFObjectHandle source, int nesting = 0);
    // The copy of an object that must be copied whole. Throws std::length_error when part of it,
    // or of anything copied before, was left out.
    QPDFObjectHandle copiedWhole(QPDFObjectHandle source);
    // A new indirect dictionary with the entries of `source` other than `skipped`, copied; it is
    // not registered, so every call makes another (an annotation listed on two pages).
    QPDFObjectHandle copiedEntries(QPDFObjectHandle source, const std::set<std::string>& skipped);
    // A copy of a page's resources holding, of its fonts, images and forms, graphics states,
    // colour spaces, patterns, shadings and marked-content properties, only those whose names the
    // page's content, an annotation appearance or a form without resources of its own names: what
    // no page draws with is never read nor copied, however large. Everything else is copied
    // whole. Where those names cannot be read within bounds, every resource is copied.
    QPDFObjectHandle copiedResources(QPDFObjectHandle page, QPDFObjectHandle resources);
    // The names (with their slash) the page's content, such appearances and the forms among
    // `resources` they draw that have no resources of their own hold; none when their data
    // passes `limit` decoded bytes.
    static std::optional<std::set<std::string>> namesUsedBy(QPDFObjectHandle page,
                                                            QPDFObjectHandle resources,
                                                            std::size_t limit = usedNamesLimit);

    // False when part of what was met was left out.
    bool isComplete() const { return m_isComplete; }
    // Charges items the caller copies itself (a page's own entries, its annotations); false,
    // marking the copy incomplete, when they pass the budget.
    bool charge(std::size_t items)
    {
        if (items > m_itemsLeft) {
            m_itemsLeft = 0;
            leaveOut();
            return false;
        }
        m_itemsLeft -= items;
        return true;
    }

    // The items of an array, each object listed by reference once: a reader reads a listing
    // repeated by reference once.
    static std::vector<QPDFObjectHandle> listedOnce(QPDFObjectHandle array);

  protected:
    // Whether an object stored in the file may be read at all.
    virtual bool admits(QPDFObjGen) { return true; }
    // Whether the array's items are to be copied.
    virtual bool admitsArray(QPDFObjectHandle) { return true; }
    // Whether a dictionary of so many entries is to be copied.
    virtual bool admitsEntries(std::size_t) { return true; }
    // A stream's copy, registered by the override; as stored by default.
    virtual QPDFObjectHandle copiedStream(QPDFObjectHandle source, int nesting)
    {
        return copiedAsStored(source, nesting);
    }
    // One entry of a dictionary being copied.
    virtual void copyEntry(QPDFObjectHandle into, const std::string& key, QPDFObjectHandle item,
                           int nesting)
    {
        into.replaceKey(key, copied(item, nesting + 1));
    }

    void copyEntries(QPDFObjectHandle into, QPDFObjectHandle source, int nesting,
                     const std::set<std::string>& skipped = {});
    // The stream with its data as stored: filters stay, so nothing is inflated or deflated
    // again, and the copy never reads from the source again. Data that cannot be read draws
    // nothing in the source either, and is copied empty.
    QPDFObjectHandle copiedAsStored(QPDFObjectHandle source, int nesting);
    // Registers the copy of a source object; the copy found when it was met already.
    QPDFObjectHandle registered(QPDFObjectHandle source, QPDFObjectHandle copy)
    {
        return m_copied.emplace(source.getObjGen(), copy).first->second;
    }
    const QPDFObjectHandle* found(QPDFObjGen id) const
    {
        const auto known = m_copied.find(id);
        return known == m_copied.end() ? nullptr : &known->second;
    }
    // The copy already made of an object: null when the object is being copied still, so that
    // the copy never reaches itself.
    QPDFObjectHandle knownCopy(const QPDFObjectHandle& copy, QPDFObjGen id) const
    {
        return m_open.contains(id) ? QPDFObjectHandle::newNull() : copy;
    }
    // Marks an object as being copied while the guard lives.
    class Copying {
      public:
        Copying(PdfObjectCopier& copier, QPDFObjGen id) : m_open(copier.m_open), m_id(id)
        {
            m_isFirst = m_open.insert(id).second;
        }
        ~Copying()
        {
            if (m_isFirst) {
                m_open.erase(m_id);
            }
        }
        Copying(const Copying&) = delete;
        Copying& operator=(const Copying&) = delete;

      private:
        std::set<QPDFObjGen>& m_open;
        QPDFObjGen m_id;
        bool m_isFirst = false;
    };
    void leaveOut() { m_isComplete = false; }

    QPDF& m_into;

  private:
    QPDFObjectHandle copiedArray(QPDFObjectHandle source, QPDFObjectHandle copy, int nesting);

    std::map<QPDFObjGen, QPDFObjectHandle> m_copied;
    // The objects whose copies are being made.
    std::set<QPDFObjGen> m_open;
    std::size_t m_itemsLeft;
    bool m_isComplete = true;
};

} // namespace orvane::pdf::detail
