/*
 * Scores form fields by how well they sit on their page and stay off printed text, and uses the
 * scores to filter detected candidates. qualityReports does the measuring and returns one report
 * per field in input order, which autoDetectedFieldsPassingQuality relies on to pair them by
 * index. mergeVisualFields separately drops near-duplicates by means of overlapRatio.
 */
#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <cmath>

#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine {

namespace detail {

double overlapRatio(const Rect& a, const Rect& b)
{
    const auto common = intersection(a, b);
    if (!common) {
        return 0;
    }
    // Dividing by the smaller area makes a small box wholly inside a large one score 1, however
    // little of the large one it covers.
    const double smaller = std::min(area(a), area(b));
    if (smaller <= 0) {
        return 0;
    }
    return area(*common) / smaller;
}

// Greedy: after sorting, the first of several overlapping fields on a page stays and later ones
// are dropped, so the sort order decides which survives.
std::vector<VisualFormField> mergeVisualFields(std::vector<VisualFormField> candidates)
{
    sortFieldsInReadingOrder(candidates);
    std::vector<VisualFormField> kept;
    kept.reserve(candidates.size());
    for (auto& candidate : candidates) {
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const auto& field) {
            return field.pageIndex == candidate.pageIndex &&
                   overlapRatio(field.bounds, candidate.bounds) > 0.72;
        });
        if (!covered) {
            kept.push_back(std::move(candidate));
        }
    }
    return kept;
}

std::vector<VisualFormField>
autoDetectedFieldsPassingQuality(std::span<const VisualFormField> candidates,
                                 std::span<const VisualTextObservation> observations,
                                 const PageBounds& pageBoundsByIndex)
{
    // Reports come back in field order, so each candidate takes its own report even when two
    // candidates share an id.
    const auto reports = qualityReports(candidates, observations, pageBoundsByIndex);
    std::vector<VisualFormField> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (reports[i].score < minimumAutoDetectedFieldScore) {
            continue;
        }
        VisualFormField field = candidates[i];
        // Replaces the detector's own confidence with the score, so 85 becomes 0.85.
        field.confidence = static_cast<double>(reports[i].score) / 100.0;
        kept.push_back(std::move(field));
    }
    return kept;
}

} // namespace detail

std::vector<VisualFieldQualityReport>
qualityReports(std::span<const VisualFormField> fields,
               std::span<const VisualTextObservation> observations,
               const PageBoundsByIndex& pageBoundsByIndex)
{
    std::map<std::int64_t, std::vector<const VisualTextObservation*>> byPage;
    for (const auto& o : observations) {
        byPage[o.pageIndex].push_back(&o);
    }
    std::vector<VisualFieldQualityReport> reports;
    reports.reserve(fields.size());
    for (const auto& field : fields) {
        const auto known = pageBoundsByIndex.find(field.pageIndex);
        // A page with unknown bounds is taken as US Letter in points.
        const Rect page = known != pageBoundsByIndex.end() ? known->second : Rect{0, 0, 612, 792};
        const Rect bounds = detail::standardized(field.bounds);
        // The floor of 1 keeps the divisions below defined for an empty field.
        const double fieldArea = std::max(detail::area(bounds), 1.0);

        const auto onPage = detail::intersection(bounds, page);
        const double containment = onPage ? detail::area(*onPage) / fieldArea : 0;

        double covered = 0;
        const auto pageText = byPage.find(field.pageIndex);
        if (pageText != byPage.end()) {
            for (const auto* o : pageText->second) {
                const auto common = detail::intersection(bounds, o->bounds);
                if (!common) {
                    continue;
                }
                // A blank marker the field is drawn over, or to the right of, is not text.
                if (detail::containsBlankMarker(o->text) &&
                    detail::midX(bounds) >= detail::midX(o->bounds)) {
                    continue;
                }
                // Observations that overlap each other are counted twice, hence the cap at 1
                // below.
                covered += std::max(detail::area(*common), 0.0);
            }
        }
        const double overlap = std::min(covered / fieldArea, 1.0);
        const bool looksBlank = containment >= 0.96 && overlap <= 0.12;

        // A field fully on the page with a tenth of it over text gets 45 + 40.5 + 10, cut to 95.
        // One wholly off the page and clear of text still gets 45.
        auto score = static_cast<std::int64_t>(
            std::trunc(45 * containment + 45 * (1 - overlap) + (looksBlank ? 10 : 0)));
        // Both deductions can apply, as for a very wide field under 10 high.
        if (bounds.width < 40 || bounds.height < 10) {
            score -= 20;
        }
        if (bounds.width > 0.72 * std::abs(page.width)) {
            score -= 12;
        }
        // Deductions can push a poor score below zero.
        score = std::clamp<std::int64_t>(score, 0, 100);

        VisualFieldQualityReport report;
        report.fieldID = field.id;
        report.score = score;
        report.pageContainmentRatio = containment;
        report.textOverlapRatio = overlap;
        report.looksBlank = looksBlank;
        reports.push_back(std::move(report));
    }
    return reports;
}

} // namespace orvane::VisualFormEngine
