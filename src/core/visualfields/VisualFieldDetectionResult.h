#pragma once

#include <vector>

#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

namespace orvane {

// The outcome of one detection run. It has no JSON form: the observations are kept only so that
// the editor can calibrate fields later in the same session.
struct VisualFieldDetectionResult {
    std::vector<VisualFormField> fields;             // passed the quality gate, in reading order
    std::vector<VisualTextObservation> observations; // every line read from the pages examined

    bool operator==(const VisualFieldDetectionResult&) const = default;
};

} // namespace orvane
