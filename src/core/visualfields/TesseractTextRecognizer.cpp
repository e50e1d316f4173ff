#include "core/visualfields/VisualTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/pdf/PdfPageRasterizer.h"

namespace orvane {

namespace {

constexpr const char* debianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

tesseract::PageSegMode segmentationFor(VisualRecognitionAttempt attempt)
{
    switch (attempt) {
    // Sparse text first: the block layout joins a form's row into one line across its blanks
    // ("Make: ____ Model: ____" would give one label), where sparse text splits it at each gap.
    case VisualRecognitionAttempt::primary:
        return tesseract::PSM_SPARSE_TEXT;
    case VisualRecognitionAttempt::fallbackAccurate:
        return tesseract::PSM_AUTO;
    case VisualRecognitionAttempt::fallbackFast:
        return tesseract::PSM_SINGLE_BLOCK;
    }
    return tesseract::PSM_AUTO;
}

Error recognitionError()
{
    return Error("OrvaneDesk.TextRecognition", 1, "The page text could not be recognised.");
}

// Enough for the editor and a background check at once; each holds the model (tens of MB).
constexpr std::size_t maximumKept = 2;

struct KeptRecognizers {
    std::mutex mutex;
    std::condition_variable readied;
    std::vector<std::unique_ptr<TesseractTextRecognizer>> idle;
    bool isPreparing = false;
};

KeptRecognizers& keptRecognizers()
{
    // Never destroyed: ending tesseract after its own statics are gone at exit would crash.
    static auto* kept = new KeptRecognizers;
    return *kept;
}

} // namespace

struct TesseractTextRecognizer::Impl {
    tesseract::TessBaseAPI api;
};

TesseractTextRecognizer::TesseractTextRecognizer(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    if (m_impl) {
        m_impl->api.End();
    }
}

std::unique_ptr<TesseractTextRecognizer> TesseractTextRecognizer::start()
{
    auto impl = std::make_unique<Impl>();
    // tesseract reads TESSDATA_PREFIX itself; a wrong one should not hide the installed model.
    bool started = impl->api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (!started) {
        started = impl->api.Init(debianTessdata, "eng", tesseract::OEM_LSTM_ONLY) == 0;
    }
    if (!started) {
        return nullptr;
    }
    // Its progress and warnings would otherwise go to stderr; the core prints nothing.
    impl->api.SetVariable("debug_file", "/dev/null");
    return std::unique_ptr<TesseractTextRecognizer>(new TesseractTextRecognizer(std::move(impl)));
}

std::unique_ptr<TesseractTextRecognizer> TesseractTextRecognizer::startOrReuse()
{
    auto& kept = keptRecognizers();
    {
        std::unique_lock lock(kept.mutex);
        kept.readied.wait(lock, [&kept] { return !kept.isPreparing || !kept.idle.empty(); });
        if (!kept.idle.empty()) {
            auto recognizer = std::move(kept.idle.back());
            kept.idle.pop_back();
            return recognizer;
        }
    }
    return start();
}

void TesseractTextRecognizer::keepForReuse(std::unique_ptr<TesseractTextRecognizer> recognizer)
{
    if (!recognizer) {
        return;
    }
    auto& kept = keptRecognizers();
    {
        std::lock_guard lock(kept.mutex);
        if (kept.idle.size() >= maximumKept) {
            return;
        }
        kept.idle.push_back(std::move(recognizer));
    }
    kept.readied.notify_all();
}

void TesseractTextRecognizer::prepareForReuse()
{
    auto& kept = keptRecognizers();
    {
        std::lock_guard lock(kept.mutex);
        if (!kept.idle.empty() || kept.isPreparing) {
            return;
        }
        kept.isPreparing = true;
    }
    std::unique_ptr<TesseractTextRecognizer> recognizer;
    try {
        recognizer = start();
    } catch (...) {
        recognizer.reset();
    }
    {
        std::lock_guard lock(kept.mutex);
        kept.isPreparing = false;
        if (recognizer) {
            kept.idle.push_back(std::move(recognizer));
        }
    }
    kept.readied.notify_all();
}

std::vector<VisualRecognizedLine>
TesseractTextRecognizer::recognize(const PdfRasterImage& image, VisualRecognitionAttempt attempt)
{
    if (image.format != PdfPixelFormat::gray8 || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() <
            static_cast<std::size_t>(image.bytesPerRow) * static_cast<std::size_t>(image.height)) {
        throw recognitionError();
    }
    // tesseract's OpenMP loops only burn CPU here, and they ask for their own thread counts, which
    // omp_set_num_threads does not override: with no active level allowed, every parallel region
    // this thread starts runs on this thread alone. The setting belongs to this thread only.
    omp_set_max_active_levels(0);
    auto& api = m_impl->api;
    api.SetPageSegMode(segmentationFor(attempt));
    api.SetImage(image.pixels.data(), image.width, image.height, 1, image.bytesPerRow);
    api.SetSourceResolution(static_cast<int>(std::lround(72 * image.scale)));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw recognitionError();
    }
    std::vector<VisualRecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                continue;
            }
            // Drawn rules come back as lines without text.
            std::string line = Text::trimmedOfWhiteSpaceAndLineBreaks(text.get());
            if (line.empty()) {
                continue;
            }
            VisualRecognizedLine recognized;
            recognized.text = std::move(line);
            recognized.pixelBounds =
                Rect{static_cast<double>(left), static_cast<double>(top),
                     static_cast<double>(right - left), static_cast<double>(bottom - top)};
            recognized.confidence = std::clamp(
                static_cast<double>(it->Confidence(tesseract::RIL_TEXTLINE)) / 100.0, 0.0, 1.0);
            lines.push_back(std::move(recognized));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

} // namespace orvane
