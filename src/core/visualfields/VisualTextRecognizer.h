#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/common/Geometry.h"

namespace orvane {

struct PdfRasterImage;

// A line of text found in an image. The box is in pixels with the origin at the image's top-left
// corner and y growing downwards.
struct VisualRecognizedLine {
    std::string text;
    Rect pixelBounds;
    double confidence = 0; // 0 to 1

    bool operator==(const VisualRecognizedLine&) const = default;
};

// The ways a page image can be read. Detection reads each page once with primary, and reads the
// inked part again with fallbackAccurate only when primary finds nothing.
enum class VisualRecognitionAttempt {
    primary,          // sparse text: labels scattered over a form, rows split at their blanks
    fallbackAccurate, // full page layout analysis
    fallbackFast,     // the page read as one block
};

// Reads text lines from page images. One recogniser serves one detection run on one thread.
class VisualTextRecognizer {
  public:
    virtual ~VisualTextRecognizer() = default;
    // Lines in the order the recogniser gives them. Throws orvane::Error when the attempt fails;
    // callers treat that as finding nothing.
    virtual std::vector<VisualRecognizedLine> recognize(const PdfRasterImage& image,
                                                        VisualRecognitionAttempt attempt) = 0;
};

// tesseract with the English model, found through TESSDATA_PREFIX or Debian's tessdata folder.
// Starting it costs 0.1 to 0.2 seconds, about a third of reading a page, so a run reuses one for
// every page, and a finished run hands it back for the next (recognition keeps no state from one
// image to the next). Never share one between threads. Recognition runs on the calling thread
// alone: tesseract's OpenMP threads only burn CPU here, so the recogniser allows that thread no
// parallel region of more than one thread (other threads of the process are left as they are).
class TesseractTextRecognizer final : public VisualTextRecognizer {
  public:
    // nullptr when the engine or its English model cannot start.
    static std::unique_ptr<TesseractTextRecognizer> start();
    // One handed back earlier, else one being made ready (waited for), else a new one.
    static std::unique_ptr<TesseractTextRecognizer> startOrReuse();
    // Keeps a recogniser for the next startOrReuse; a few at most, the rest end.
    static void keepForReuse(std::unique_ptr<TesseractTextRecognizer> recognizer);
    // Starts one ahead of the first detection (on a worker: it blocks for the start), unless one
    // is kept or already starting.
    static void prepareForReuse();
    ~TesseractTextRecognizer() override;

    std::vector<VisualRecognizedLine> recognize(const PdfRasterImage& image,
                                                VisualRecognitionAttempt attempt) override;

  private:
    struct Impl;
    explicit TesseractTextRecognizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace orvane
