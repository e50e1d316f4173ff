/*
 * Moves existing form fields to where the page's text places their labels. Observations are
 * grouped by page, each field is matched to the most similar observation on its own page, and new
 * bounds are derived from that line. A field without a match passes through unchanged, so the
 * result has the same length and order as the input.
 */
#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine {

namespace detail {

// Text is lowercased before the pattern runs, since capitals would otherwise be replaced too:
// "Date of Birth:" becomes "date of birth". A label with no ASCII letters or digits ends up empty
// and so matches nothing.
std::string normalizeForMatching(std::string_view text)
{
    static const Regex otherCharacters("[^a-z0-9]+");
    return Text::trimmedOfWhiteSpaceAndLineBreaks(
        otherCharacters.replaceAll(Text::lowercased(text), " "));
}

double labelSimilarity(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty()) {
        return 0;
    }
    if (a == b) {
        return 1.0;
    }
    // Containment is tested on characters, not words, so "name" inside "surname" also scores 0.78.
    if (a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos) {
        return 0.78;
    }
    const auto words = [](std::string_view s) {
        std::set<std::string> set;
        for (auto& word : Text::split(s, ' ')) {
            if (!word.empty()) {
                set.insert(std::move(word));
            }
        }
        return set;
    };
    const auto left = words(a);
    const auto right = words(b);
    std::size_t common = 0;
    for (const auto& word : left) {
        common += right.count(word);
    }
    // Shared words over distinct words, ignoring order and repeats: "date of birth" and "birth
    // date" share 2 of 3, about 0.67.
    const std::size_t all = left.size() + right.size() - common;
    return all == 0 ? 0 : static_cast<double>(common) / static_cast<double>(all);
}

// The returned pointer points into pageObservations, so that storage must outlive its use; null
// means nothing scored above the threshold.
const VisualTextObservation*
bestObservation(const VisualFormField& field,
                std::span<const VisualTextObservation> pageObservations)
{
    struct Scored {
        const VisualTextObservation* observation;
        double similarity;
        double distance;
    };
    const std::string label = normalizeForMatching(field.label);
    const double fieldMidY = midY(field.bounds);
    std::vector<Scored> kept;
    for (const auto& o : pageObservations) {
        if (!normalizedLabelCandidate(o.text)) {
            continue;
        }
        const double similarity = labelSimilarity(label, normalizeForMatching(o.text));
        // One shared word in three (0.33) is dropped, two in five (0.4) is kept.
        if (similarity > 0.34) {
            kept.push_back({&o, similarity, std::abs(midY(o.bounds) - fieldMidY)});
        }
    }
    // Vertical distance only breaks ties in similarity; if both are equal, the stable sort keeps
    // the earlier observation first.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.similarity != b.similarity) {
            return a.similarity > b.similarity;
        }
        return a.distance < b.distance;
    });
    return kept.empty() ? nullptr : kept.front().observation;
}

} // namespace detail

std::vector<VisualFormField> calibrateFields(std::span<const VisualFormField> fields,
                                             std::span<const VisualTextObservation> observations,
                                             const PageBoundsByIndex& pageBoundsByIndex)
{
    std::map<std::int64_t, std::vector<VisualTextObservation>> byPage;
    for (const auto& o : observations) {
        byPage[o.pageIndex].push_back(o);
    }
    std::vector<VisualFormField> calibrated;
    calibrated.reserve(fields.size());
    for (const auto& field : fields) {
        const auto page = byPage.find(field.pageIndex);
        const VisualTextObservation* best =
            page == byPage.end() ? nullptr : detail::bestObservation(field, page->second);
        if (best == nullptr) {
            calibrated.push_back(field);
            continue;
        }
        const auto known = pageBoundsByIndex.find(field.pageIndex);
        // A match implies the page has observations, so page is dereferenceable here and there is
        // text to estimate from.
        const Rect pageBounds = known != pageBoundsByIndex.end()
                                    ? known->second
                                    : detail::estimatedPageBounds(page->second);
        const auto blank = detail::explicitBlankBounds(best->text, best->bounds, pageBounds);
        VisualFormField moved = field;
        moved.bounds =
            blank ? *blank : detail::candidateFieldBounds(best->bounds, pageBounds, page->second);
        // The bounds are newly computed, so an earlier confirmation no longer applies to them.
        moved.isConfirmed = false;
        calibrated.push_back(std::move(moved));
    }
    return calibrated;
}

} // namespace orvane::VisualFormEngine
