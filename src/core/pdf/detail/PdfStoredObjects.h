#pragma once

// Internal to the PDF layer: the objects of a file read without qpdf parsing them.

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

// Where the objects stored whole in the file end: each before the next one starts. qpdf reads a
// literal string, dictionary or array that does not close on to the end of the file, so every
// such object it reads costs a pass over the file (and, for a dictionary or an array, holds every
// token it met there): readers leave them unread.
class StoredObjects {
  public:
    // `file` holds the bytes `qpdf` was read from, and must outlive this.
    StoredObjects(QPDF& qpdf, std::string_view file);

    // False for an object stored whole whose literal strings, or whose dictionaries and arrays,
    // do not close before the next object starts (before its stream data, for a stream). Each
    // object is read once, however often it is asked about.
    bool closes(QPDFObjGen id) const;

    // Every object stored whole that does not close, in one pass over the file.
    std::vector<QPDFObjGen> unclosed() const;

  private:
    bool readCloses(QPDFObjGen id) const;

    std::string_view m_file;
    std::map<QPDFObjGen, std::size_t> m_offsets;
    mutable std::map<QPDFObjGen, bool> m_closes;
    std::vector<std::size_t> m_starts;
};

// What the object streams of a file of `fileBytes` may inflate to in all: 4 MiB and eight bytes
// per byte of the file. Real files' object streams inflate to under twice the file's size; qpdf
// keeps some 125 bytes for each byte of a stream of small numbers, so a few kilobytes of a file
// inflating to 20 MB of them would hold gigabytes.
std::size_t objectStreamBudget(std::size_t fileBytes);

// What reading a file left unread: the objects stored whole that do not close, and the data of
// each object stream in which such objects were written over.
struct UnreadObjects {
    std::vector<QPDFObjGen> whole; // in order
    std::vector<std::pair<int, std::string>> streams;

    // Whether the object was stored whole and left unread.
    bool leftUnread(QPDFObjGen id) const
    {
        return std::binary_search(whole.begin(), whole.end(), id);
    }
};

// Replaces with null, in `qpdf` read from `file`, every object stored whole that does not close.
// qpdf reads each of them as null too, after a pass over the rest of the file: done once when a
// document is read, no reader or writer of it meets one. Then the same in object streams; nullopt
// when they inflate past objectStreamBudget (the file is then not to be read).
std::optional<UnreadObjects> dropUnclosedObjects(QPDF& qpdf, std::string_view file);

// Leaves unread, in another reading of the same bytes, what the first one found: a document's
// copies take it from there instead of passing over the file again.
void dropUnclosedObjects(QPDF& qpdf, const UnreadObjects& unread);

// The same for the objects stored in object streams, decoding each once within `budget` bytes in
// all: each object lies in the stream's data up to where the next begins, and qpdf reads one that
// does not close on through the objects after it, once for each such object. Each is written over
// with null in the data qpdf reads them from; each stream so written goes to `rewritten`. False
// when the streams inflate past the budget.
bool dropUnclosedObjectsInStreams(QPDF& qpdf, std::size_t budget,
                                  std::vector<std::pair<int, std::string>>& rewritten);

} // namespace orvane::pdf::detail
