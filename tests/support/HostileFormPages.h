#pragma once

// PDF forms whose field trees cost a reader far more than their size.

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::test {

// One page whose text field has a partial name (/T) of `nameBytes` bytes and `widgets` widget
// kids, the objects stored flated in one object stream: a few kilobytes of file whose qualified
// names, built for every widget, come to nameBytes times widgets.
std::string longNameSharedByWidgets(std::size_t nameBytes, std::size_t widgets);

// One page whose text field ("p") has `widgets` widget kids that inherit their type from it, every
// object stored plainly: a reader that parses a field's ancestors again for each inherited entry
// parses the parent's list of kids once per kid and entry.
std::string widgetKidsOfOneParent(std::size_t widgets);

// `pages` empty pages and `fields` text fields of one widget each, the first listed on the first
// page; every field holds `entry` too (a /P naming a page, or none).
std::string fieldsOverPages(std::size_t fields, std::size_t pages, const std::string& entry);

// One page listing `count` annotations: text fields of one widget each, or squares with no form.
std::string annotationsOnOnePage(std::size_t count, bool asFields);

// One page whose text field ("p") lists its one widget kid ("Jane") `times` over, the form's
// /Fields the field `fieldTimes` over and the page's /Annots the widget `annotationTimes` over,
// the catalog, page and field objects stored flated in one object stream.
std::string kidListedOverAndOver(std::size_t times, std::size_t fieldTimes = 1,
                                 std::size_t annotationTimes = 1);

// A page whose resources lead (from /Properties /P0, which its content names) into a chain of
// `objects` objects, each holding the next one 24
// dictionaries deep (60,000 containers deep for 2,500 objects), stored flated in one object
// stream.
std::string deepResources(std::size_t objects);

// A page with a text field (name, "Jane") whose resources hold /Properties /P0 `property`, which
// its content names, the
// objects `more` numbered from 6, stored plainly or flated in one object stream.
std::string pageWithProperty(const std::string& property, const std::vector<std::string>& more,
                             bool moreInObjectStream = false);

// One page of `fields` text fields of one widget each, in a grid, every field holding `entries`
// (such as "/DA 4 0 R"); `shared` are the objects, numbered from 4, that the entries name. The
// objects that are not streams are stored flated in one object stream, so a megabyte shared by
// every field keeps the file small.
std::string fieldsSharingObjects(std::size_t fields, const std::string& entries,
                                 const std::vector<std::string>& shared);

// A string of `bytes` bytes that reads as a default appearance (/DA) naming Helvetica at 10
// points in black, padded with colour operators that change nothing.
std::string longDefaultAppearance(std::size_t bytes);

} // namespace orvane::test
