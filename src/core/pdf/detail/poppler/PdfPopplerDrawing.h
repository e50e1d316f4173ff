#pragma once

// Internal to the PDF layer: pages drawn by poppler's own renderer under a deadline that poppler
// checks itself while it draws, as the page text is read, and that the drawing device checks
// wherever poppler does not.

#include "core/pdf/detail/poppler/PdfWorkDeadline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

struct PopplerPixels {
    int width = 0;
    int height = 0;
    // Rows top to bottom, each `bytesPerRow` long: one byte a pixel for gray, four (B, G, R, 255)
    // otherwise.
    int bytesPerRow = 0;
    std::vector<std::uint8_t> pixels;
    // False when the deadline ended the drawing (the pixels are what was drawn before it), or a
    // fill of more pattern tiles than a drawing can bound, or an image of more pixels than the
    // time left could read, was left undrawn.
    bool isWhole = true;
};

// Draws pages of `bytes`, which must outlive it. Not safe to share between threads.
class PopplerDrawer {
  public:
    // Throws Error damaged when poppler cannot read the bytes. setUpPoppler must have run.
    explicit PopplerDrawer(const std::string& bytes);
    PopplerDrawer(PopplerDrawer&&) noexcept;
    PopplerDrawer& operator=(PopplerDrawer&&) noexcept;
    ~PopplerDrawer();

    // Draws the page (0-based) cropped and turned as displayed, at `dpi`, antialiased, on white.
    // Throws Error cannotRender when poppler makes no image.
    PopplerPixels draw(int pageIndex, double dpi, bool gray, WorkDeadline& deadline) const;
    // Draws as draw does, into the buffer `into` gives for the pixels' size in bytes (null when it
    // has none: Error cannotRender) rather than into PopplerPixels::pixels, which stays empty.
    PopplerPixels drawInto(int pageIndex, double dpi, bool gray, WorkDeadline& deadline,
                           const std::function<std::uint8_t*(std::size_t)>& into) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace orvane::pdf::detail
