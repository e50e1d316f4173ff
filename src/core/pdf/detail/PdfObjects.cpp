/*
 * Reads and writes basic PDF values through QPDF handles, measures /Kids trees and handles the
 * document's version. The readers check the type first and answer a mismatch with null, no value
 * or empty text, so they can be stacked: isWidget rests on nameOf and keyOf, rectOf on numberOf,
 * toPdfValue on several of them. The two tree walks keep their own stack in a vector, so a deep
 * tree does not use up the call stack, and track the nodes on the current path to get past loops.
 * Nothing is kept between calls.
 */
#include "core/pdf/detail/PdfObjects.h"

#include "core/common/PdfText.h"

#include <qpdf/QUtil.hh>

#include <charconv>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace orvane::pdf::detail {

QPDFObjectHandle keyOf(QPDFObjectHandle dictionary, const std::string& key)
{
    // Null for anything but a dictionary, so callers can pass a missing or mistyped object and
    // test only the result.
    if (!dictionary.isDictionary()) {
        return QPDFObjectHandle::newNull();
    }
    return dictionary.getKey(key);
}

std::string pdfKey(std::string_view key)
{
    // Type and /Type both give /Type.
    if (!key.empty() && key.front() == '/') {
        return std::string(key);
    }
    return "/" + std::string(key);
}

std::optional<std::string> nameOf(QPDFObjectHandle object)
{
    if (!object.isName()) {
        return std::nullopt;
    }
    std::string name = object.getName();
    if (!name.empty() && name.front() == '/') {
        name.erase(0, 1);
    }
    return name;
}

bool isWidget(QPDFObjectHandle annotation)
{
    // A missing or mistyped /Subtype gives no name, which never equals Widget.
    return nameOf(keyOf(annotation, "/Subtype")) == "Widget";
}

std::optional<std::string> textOf(QPDFObjectHandle object)
{
    // Keeps an object that is no string apart from an empty string; stringText gives empty text
    // for both.
    if (!object.isString()) {
        return std::nullopt;
    }
    return stringText(object);
}

std::string stringText(QPDFObjectHandle object)
{
    return object.isString() ? PdfText::textString(object.getStringValue()) : std::string();
}

QPDFObjectHandle newTextString(const std::string& utf8)
{
    std::string pdfDoc;
    // PDFDocEncoding is used only when it can express the whole text and the bytes pass the
    // misreading check; otherwise the text is written as UTF-16.
    if (QUtil::utf8_to_pdf_doc(utf8, pdfDoc) && !PdfText::isMisreadAsPdfDocEncoding(pdfDoc)) {
        return QPDFObjectHandle::newString(pdfDoc);
    }
    return QPDFObjectHandle::newString(QUtil::utf8_to_utf16(utf8));
}

std::optional<double> numberOf(QPDFObjectHandle object)
{
    if (!object.isNumber()) {
        return std::nullopt;
    }
    return object.getNumericValue();
}

std::optional<PdfRect> rectOf(QPDFObjectHandle object)
{
    if (!object.isArray() || object.getArrayNItems() != 4) {
        return std::nullopt;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = numberOf(object.getArrayItem(i));
        // A real too long for a double reads as infinity, which no rectangle can hold.
        if (!n || !std::isfinite(*n)) {
            return std::nullopt;
        }
        v[i] = *n;
    }
    return PdfRect::fromCorners(v[0], v[1], v[2], v[3]);
}

namespace {

bool hasKids(QPDFObjectHandle node)
{
    return node.isDictionary() && node.hasKey("/Kids");
}

} // namespace

// Counts levels of nodes that hold /Kids, leaves adding none: a root whose kid lists plain pages
// gives 2. The walk is depth first, and heights remembers finished indirect nodes, so a subtree
// listed many times is walked once.
std::size_t kidsTreeDepth(QPDFObjectHandle root, std::size_t limit)
{
    if (!hasKids(root)) {
        return 0;
    }
    struct Level {
        QPDFObjectHandle node;
        QPDFObjectHandle kids;
        int next = 0;
        std::size_t height = 1;
    };
    std::map<QPDFObjGen, std::size_t> heights;
    std::set<QPDFObjGen> onPath;
    std::vector<Level> path;
    auto enter = [&](QPDFObjectHandle node) {
        if (node.isIndirect()) {
            onPath.insert(node.getObjGen());
        }
        path.push_back({node, node.getKey("/Kids")});
    };
    enter(root);
    std::size_t depth = 0;
    while (!path.empty()) {
        // Gives up once the open path passes the limit, so the result then says only that the tree
        // is too deep, not how deep it is.
        if (path.size() > limit) {
            return path.size();
        }
        Level& level = path.back();
        if (level.kids.isArray() && level.next < level.kids.getArrayNItems()) {
            auto kid = level.kids.getArrayItem(level.next++);
            if (!hasKids(kid)) {
                continue;
            }
            if (kid.isIndirect()) {
                const auto id = kid.getObjGen();
                // A kid that is its own ancestor would never end, so it adds no level.
                if (onPath.count(id) > 0) {
                    continue;
                }
                if (const auto known = heights.find(id); known != heights.end()) {
                    // A known kid of height 3 makes this node at least 4 high.
                    level.height = std::max(level.height, known->second + 1);
                    continue;
                }
            }
            // enter can reallocate path and leave level dangling, so the loop starts over at once.
            enter(kid);
            continue;
        }
        // Copied out because pop_back destroys the level it is read from.
        const std::size_t height = level.height;
        if (level.node.isIndirect()) {
            onPath.erase(level.node.getObjGen());
            heights[level.node.getObjGen()] = height;
        }
        path.pop_back();
        if (path.empty()) {
            depth = height;
        } else {
            path.back().height = std::max(path.back().height, height + 1);
        }
    }
    return depth;
}

// Totals the extra work caused by kids listed more than once: each repeat of an indirect kid costs
// 1 plus the number of its annotations. A page with 3 annotations listed 3 times costs 2 * (1 + 3)
// = 8, the first listing being free.
std::size_t repeatedKidsCost(QPDFObjectHandle root, std::size_t limit)
{
    struct Level {
        QPDFObjectHandle kids;
        int next = 0;
        std::optional<QPDFObjGen> id;
    };
    std::set<QPDFObjGen> seen;
    std::set<QPDFObjGen> onPath;
    std::vector<Level> path;
    std::size_t cost = 0;
    auto enter = [&](QPDFObjectHandle node) {
        std::optional<QPDFObjGen> id;
        if (node.isIndirect()) {
            id = node.getObjGen();
            onPath.insert(*id);
        }
        path.push_back({keyOf(node, "/Kids"), 0, id});
    };
    if (root.isIndirect()) {
        seen.insert(root.getObjGen());
    }
    enter(root);
    // Each repeat adds at least 1, so the limit also bounds the walk where shared nodes double at
    // every level. A result over the limit may be a partial total.
    while (!path.empty() && cost <= limit) {
        Level& level = path.back();
        if (!level.kids.isArray() || level.next >= level.kids.getArrayNItems()) {
            if (level.id) {
                onPath.erase(*level.id);
            }
            path.pop_back();
            continue;
        }
        auto kid = level.kids.getArrayItem(level.next++);
        if (kid.isIndirect()) {
            const auto id = kid.getObjGen();
            if (onPath.count(id) > 0) {
                continue;
            }
            if (!seen.insert(id).second) {
                auto annots = keyOf(kid, "/Annots");
                cost +=
                    1 + static_cast<std::size_t>(annots.isArray() ? annots.getArrayNItems() : 0);
            }
        }
        // A node met again is walked again, as the libraries do: what it holds repeats too.
        if (hasKids(kid)) {
            enter(kid);
        }
    }
    return cost;
}

namespace {

std::vector<std::string> keysOf(QPDFObjectHandle dictionary)
{
    std::vector<std::string> keys;
    for (const auto& key : dictionary.getKeys()) {
        // A key whose value is null is absent.
        if (!dictionary.getKey(key).isNull()) {
            // Drops the slash; a key that is only a slash becomes empty text.
            keys.push_back(key.size() > 1 ? key.substr(1) : std::string());
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

PdfValue toPdfValue(QPDFObjectHandle object, int depth)
{
    PdfValue value;
    // Only arrays are descended into, so this check bounds the recursion even for an array that
    // holds itself.
    if (depth > maxValueDepth) {
        return value;
    }
    if (object.isBool()) {
        return PdfValue::makeBool(object.getBoolValue());
    }
    if (object.isNumber()) {
        return PdfValue::makeNumber(object.getNumericValue());
    }
    if (object.isString()) {
        return PdfValue::makeString(stringText(object));
    }
    if (object.isName()) {
        return PdfValue::makeName(*nameOf(object));
    }
    if (object.isArray()) {
        std::vector<PdfValue> items;
        for (const auto& item : object.aitems()) {
            items.push_back(toPdfValue(item, depth + 1));
        }
        return PdfValue::makeArray(std::move(items));
    }
    if (object.isDictionary()) {
        // Listing the keys without their values keeps loops such as /Parent and /Kids from being
        // followed.
        value.type = PdfValue::Type::dictionary;
        value.keys = keysOf(object);
        return value;
    }
    if (object.isStream()) {
        value.type = PdfValue::Type::stream;
        value.keys = keysOf(object.getDict());
        return value;
    }
    return value;
}

std::optional<double> parseNumber(std::string_view text)
{
    // from_chars takes a leading minus but no plus, so +1.5 has to lose its sign first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so 12pt gives none; inf and nan, which from_chars
    // accepts, are refused as well.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// "1.6" as (1, 6); (0, 0) for text that is no version.
std::pair<int, int> versionNumbers(const std::string& version)
{
    const auto dot = version.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= version.size()) {
        return {0, 0};
    }
    const auto major = parseNumber(version.substr(0, dot));
    const auto minor = parseNumber(version.substr(dot + 1));
    if (!major || !minor) {
        return {0, 0};
    }
    // As a pair of integers 1.10 is later than 1.7, which it would not be as a decimal.
    return {static_cast<int>(*major), static_cast<int>(*minor)};
}

} // namespace

std::string declaredPdfVersion(QPDF& pdf)
{
    std::string version = pdf.getPDFVersion();
    if (auto catalog = pdf.getRoot().getKey("/Version"); catalog.isName()) {
        const std::string named = catalog.getName().substr(1);
        // The later version wins: header 1.4 with /Version /1.7 gives 1.7, with /1.3 it stays 1.4.
        // A name that is no version reads as (0, 0) and cannot win.
        if (versionNumbers(named) > versionNumbers(version)) {
            version = named;
        }
    }
    return version;
}

void requirePdfVersion(QPDF& pdf, const std::string& version)
{
    // The version is only raised, and through the catalog entry, which declaredPdfVersion reads
    // back.
    if (versionNumbers(declaredPdfVersion(pdf)) < versionNumbers(version)) {
        pdf.getRoot().replaceKey("/Version", QPDFObjectHandle::newName("/" + version));
    }
}

bool sameObject(QPDFObjectHandle a, QPDFObjectHandle b)
{
    const QPDFObjGen idA = a.getObjGen();
    // Indirect handles are compared by object and generation number, which tells objects apart
    // only within one document. Direct ones have no number, and equal contents alone do not make
    // them the same.
    return idA.isIndirect() ? idA == b.getObjGen() : a.isSameObjectAs(b);
}

void appendHex4(std::string& out, std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Highest digit first, from the low 16 bits: 0x41 gives 0041, and 0x1F600 gives F600 because
    // higher bits are dropped.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xF];
    }
}

} // namespace orvane::pdf::detail
