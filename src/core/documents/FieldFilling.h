#pragma once

#include "core/documents/PDFFormField.h"

namespace orvane::FieldFilling {

// The one rule for whether a field holds a value, used by the counters, the outlines, the list,
// the exports and the rules: not blank after trimming white space and line breaks, and not
// exactly "Off" (an unticked button; " Off" counts as a value). FilledValue::isFilled is the
// same rule for a value alone.
bool isFilled(const PDFFormField& field);

} // namespace orvane::FieldFilling
