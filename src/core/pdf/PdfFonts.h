#pragma once

// The fonts that field values, overlay text and flattened copies are drawn with.
namespace orvane::PdfFonts {

// Finds and loads the fonts drawing falls back to for Latin, Greek, Cyrillic, CJK and other
// scripts, which takes up to a second in a new process, and keeps them for the life of the
// process: the first value drawn afterwards does not wait for font discovery. Safe on any thread
// and meant for a worker at start; drawing on other threads meanwhile waits for it to end (all
// drawing shares one font set-up under one lock).
void warmUp();

} // namespace orvane::PdfFonts
