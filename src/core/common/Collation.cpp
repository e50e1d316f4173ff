/*
 * Compares UTF-8 texts with ICU's root-locale collator, so the order does not follow the user's
 * language. Without a collator, or when a comparison fails, it falls back to byte order instead of
 * reporting an error.
 */
#include "core/common/Collation.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace orvane::Collation {

namespace {

// One collator per thread: ICU collators are not safe to share while comparing.
icu::Collator* collator()
{
    // A failed creation is kept as null too, so that thread stays on byte order.
    thread_local const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(
            icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (made) {
            // Secondary strength stops before case, so "a" and "A" compare equal and neither is
            // less.
            made->setStrength(icu::Collator::SECONDARY);
            made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        return made;
    }();
    return instance.get();
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b)
{
    icu::Collator* shared = collator();
    if (shared == nullptr) {
        return a.compare(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        shared->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return a.compare(b);
    }
    return static_cast<int>(result);
}

bool localizedStandardLess(std::string_view a, std::string_view b)
{
    return localizedStandardCompare(a, b) < 0;
}

} // namespace orvane::Collation
