#pragma once

#include <string>
#include <vector>

namespace orvane::app {

// A text for the wizard's widgets: the English key, looked up in the interface language, then
// filled in order with arguments already written out ("%@"). View-models stay free of Qt and the
// lookup happens where the text is shown, so a change of language shows at once.
struct BusinessWizardText {
    std::string english;
    std::vector<std::string> arguments;

    bool operator==(const BusinessWizardText&) const = default;
};

} // namespace orvane::app
