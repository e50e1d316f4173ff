#pragma once

// Internal to the PDF layer: the splash device poppler draws a page through, which keeps the
// drawing's deadline and leaves out work that would pass it. Only the files that see poppler's own
// headers include it.

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/poppler/PdfPopplerImages.h"
#include "core/pdf/detail/poppler/PdfPopplerWork.h"
#include "core/pdf/detail/poppler/PdfWorkDeadline.h"

#include <Annot.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

// poppler checks its deadline only in the operator loop of the content being drawn, and a form or
// soft mask drawn in between restarts the count it checks by: a page that sets a soft mask before
// every few operators is never checked, and each soft mask costs a bitmap the size of its group.
// The device checks the deadline itself as it is asked to draw, and once it has passed draws
// nothing more: the rest of the content is only read, which the page's limits bound (and
// PdfPageRasterizer::maxSoftMasks).
class DeadlineOutputDev : public SplashOutputDev {
  public:
    DeadlineOutputDev(bool gray, WorkDeadline& deadline)
        : SplashOutputDev(gray ? splashModeMono8 : splashModeXBGR8, 4, false, paperColor(), true),
          m_deadline(deadline)
    {
    }

    void stroke(GfxState* state) override
    {
        if (!skipsPath(state, true)) {
            SplashOutputDev::stroke(state);
        }
    }
    void fill(GfxState* state) override
    {
        if (!skipsPath(state)) {
            SplashOutputDev::fill(state);
        }
    }
    void eoFill(GfxState* state) override
    {
        if (!skipsPath(state)) {
            SplashOutputDev::eoFill(state);
        }
    }
    // The clips in force are kept with all their crossings until the state they were made in is
    // restored: 10,000 triangles clipping in turn took 536 MB.
    void saveState(GfxState* state) override
    {
        m_savedClipCrossings.push_back(m_clipCrossings);
        SplashOutputDev::saveState(state);
    }
    void restoreState(GfxState* state) override
    {
        if (!m_savedClipCrossings.empty()) {
            m_clipCrossings = m_savedClipCrossings.back();
            m_savedClipCrossings.pop_back();
        }
        SplashOutputDev::restoreState(state);
    }
    // A clip left out would show what it hides: one too costly, or past maxClipCrossings with
    // those in force, ends the drawing.
    void clip(GfxState* state) override
    {
        if (!endsAtPath(state)) {
            SplashOutputDev::clip(state);
        }
    }
    void eoClip(GfxState* state) override
    {
        if (!endsAtPath(state)) {
            SplashOutputDev::eoClip(state);
        }
    }
    void clipToStrokePath(GfxState* state) override
    {
        if (!endsAtPath(state, true)) {
            SplashOutputDev::clipToStrokePath(state);
        }
    }
    // A tiling fill is one operator whatever its tile count: splash builds an image of every
    // tile, at least two pixels a side, and where it declines poppler draws the tiles one by one
    // as forms, about 10 µs each, with no deadline check between them. A pattern of cells a
    // hundredth of a point wide asks for billions. Past these counts the fill is left undrawn and
    // the drawing is not whole.
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                           const double* matrix, int x0, int y0, int x1, int y1, double xStep,
                           double yStep) override
    {
        if (isPassed()) {
            return true;
        }
        const double tiles = (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0);
        if (tiles > maxPatternTiles) {
            m_leftOut = true;
            return true;
        }
        ++m_unweighedContent;
        const bool isFilled = SplashOutputDev::tilingPatternFill(
            state, gfx, catalog, pattern, matrix, x0, y0, x1, y1, xStep, yStep);
        --m_unweighedContent;
        if (isFilled) {
            return true;
        }
        if (tiles > maxTilesDrawnOneByOne) {
            m_leftOut = true;
            return true;
        }
        return false;
    }
    // Where splash declines a tiling fill, poppler draws the cells one by one between these.
    void updatePatternOpacity(GfxState* state) override
    {
        ++m_unweighedContent;
        SplashOutputDev::updatePatternOpacity(state);
    }
    void clearPatternOpacity(GfxState* state) override
    {
        m_unweighedContent -= m_unweighedContent > 0 ? 1 : 0;
        SplashOutputDev::clearPatternOpacity(state);
    }
    // A function-based shading runs its functions for every pixel it covers, inside one
    // operator: a calculator program of 20,000 operators over a Letter page drew for 21 s.
    bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override
    {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        shading->getDomain(&x0, &y0, &x1, &y1);
        return skipsShading(functionShadingPixels(state, *shading), shading->getColorSpace(),
                            [&](double u, double v) {
                                GfxColor color;
                                shading->getColor(x0 + u * (x1 - x0), y0 + v * (y1 - y0), &color);
                            }) ||
               SplashOutputDev::functionShadedFill(state, shading);
    }
    // Axial and radial shadings keep their functions' values, but convert their colour space
    // for every pixel of the clip: through a long tint transform, 25 s for a page.
    bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin,
                         double tMax) override
    {
        return skipsShading(clippedArea(state, Box::everywhere()), shading->getColorSpace()) ||
               SplashOutputDev::axialShadedFill(state, shading, tMin, tMax);
    }
    bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double tMin,
                          double tMax) override
    {
        return skipsShading(clippedArea(state, Box::everywhere()), shading->getColorSpace()) ||
               SplashOutputDev::radialShadedFill(state, shading, tMin, tMax);
    }
    // Splash draws a triangle mesh whose colours come from a function by running the function
    // for every pixel: two triangles over a Letter page took 32 s with a long program. Without
    // one, poppler splits every triangle into fills, each bounded as a path, but splits the rest
    // past the deadline all the same: 20,000 triangles took 9 s.
    bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading) override
    {
        if (!shading->isParameterized()) {
            return isPassed() || skipsSplitting(triangleWork(*shading), shading->getColorSpace());
        }
        return skipsShading(trianglePixels(state, *shading), shading->getColorSpace(),
                            [&, t0 = shading->getParameterDomainMin(),
                             t1 = shading->getParameterDomainMax()](double u, double) {
                                GfxColor color;
                                shading->getParameterizedColor(t0 + u * (t1 - t0), &color);
                            }) ||
               SplashOutputDev::gouraudTriangleShadedFill(state, shading);
    }
    // poppler leaves patch meshes to the device only when it asks for them; declining here, it
    // splits them itself as before, each of its fills bounded as a path.
    bool useShadedFills(int type) override
    {
        return type == patchMesh || type == tensorPatchMesh ||
               SplashOutputDev::useShadedFills(type);
    }
    // poppler splits each patch of a mesh into fills, thousands for one with distant colours, and
    // splits the rest past the deadline all the same: 45,000 page-sized patches ran a second past
    // it.
    bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading* shading) override
    {
        return isPassed() || skipsSplitting(patchWork(state, *shading), shading->getColorSpace());
    }

    void beginTextObject(GfxState* state) override
    {
        m_clippingGlyphs = 0;
        SplashOutputDev::beginTextObject(state);
    }
    // Text shown in a clipping mode joins one clip made when the text object ends, after any
    // deadline check: 400,000 letters in one took 47 s and 1.8 GB. Past maxClippingGlyphs in one
    // text object the drawing ends.
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int bytes, const Unicode* u, int uLength) override
    {
        constexpr int clippingModes = 4;
        if ((state->getRender() & clippingModes) != 0 && !isPassed() &&
            ++m_clippingGlyphs > maxClippingGlyphs) {
            m_isEnded = true;
            m_leftOut = true;
        }
        if (!isPassed()) {
            SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, bytes, u,
                                      uLength);
        }
    }
    // True skips the glyph's drawing, and with it its end.
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code,
                        const Unicode* u, int uLength) override
    {
        const bool skips =
            isPassed() || SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLength);
        m_unweighedContent += skips ? 0 : 1;
        return skips;
    }
    void endType3Char(GfxState* state) override
    {
        m_unweighedContent -= m_unweighedContent > 0 ? 1 : 0;
        SplashOutputDev::endType3Char(state);
    }

    // poppler checks its deadline between operators but not between annotations, and makes the
    // appearance of an annotation that has none as it draws it: past the deadline, none is drawn.
    // Called before each annotation is drawn, all of them after the page's content.
    static bool drawsAnnotation(Annot* annotation, void* device)
    {
        auto& self = *static_cast<DeadlineOutputDev*>(device);
        self.m_isInOtherAnnotation = annotation->getType() != Annot::typeWidget;
        return !self.isPassed();
    }

    // poppler reads every row of an image inside one operator, with no deadline check, about
    // 10-30 ns a pixel whatever the scale it is drawn at: an image declared 60,000 x 6,000 in a
    // few bytes of chained filters read for five seconds. An image is drawn only when its pixels,
    // at imagePixelTime each, fit in the time the drawing has left; otherwise it is left undrawn
    // and the drawing is not whole. A 600 dpi Letter scan (34 million pixels) reads in under a
    // second.
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImage) override
    {
        if (skipsImage({str, width, height}, {}, inlineImage)) {
            return;
        }
        if (!inlineImage) {
            SplashOutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate,
                                           inlineImage);
            return;
        }
        ImageRowsRead rows(str, (static_cast<std::uint64_t>(width) + 7) / 8,
                           static_cast<std::uint64_t>(height));
        SplashOutputDev::drawImageMask(state, ref, &rows, width, height, invert, interpolate,
                                       inlineImage);
        m_leftOut = m_leftOut || rows.endedEarly();
    }
    void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                                  bool invert, bool inlineImage, double* baseMatrix) override
    {
        m_skippedImageMasks.push_back(skipsImage({str, width, height}, {}, inlineImage));
        if (!m_skippedImageMasks.back()) {
            SplashOutputDev::setSoftMaskFromImageMask(state, ref, str, width, height, invert,
                                                      inlineImage, baseMatrix);
        }
    }
    void unsetSoftMaskFromImageMask(GfxState* state, double* baseMatrix) override
    {
        const bool skipped = !m_skippedImageMasks.empty() && m_skippedImageMasks.back();
        if (!m_skippedImageMasks.empty()) {
            m_skippedImageMasks.pop_back();
        }
        if (!skipped) {
            SplashOutputDev::unsetSoftMaskFromImageMask(state, baseMatrix);
        }
    }
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colors, bool interpolate, const int* maskColors,
                   bool inlineImage) override
    {
        if (skipsImage({str, width, height, colors}, {}, inlineImage)) {
            return;
        }
        if (!inlineImage) {
            SplashOutputDev::drawImage(state, ref, str, width, height, colors, interpolate,
                                       maskColors, inlineImage);
            return;
        }
        // An inline image's decoder is first asked for rows here (nothing could read its data
        // ahead): one that gives up leaves the image undrawn, and the page not whole.
        const auto bits = static_cast<std::uint64_t>(width) *
                          static_cast<std::uint64_t>(colors->getNumPixelComps()) *
                          static_cast<std::uint64_t>(colors->getBits());
        ImageRowsRead rows(str, (bits + 7) / 8, static_cast<std::uint64_t>(height));
        SplashOutputDev::drawImage(state, ref, &rows, width, height, colors, interpolate,
                                   maskColors, inlineImage);
        m_leftOut = m_leftOut || rows.endedEarly();
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colors, bool interpolate, Stream* maskStr, int maskWidth,
                         int maskHeight, bool maskInvert, bool maskInterpolate) override
    {
        if (!skipsImage({str, width, height, colors}, {maskStr, maskWidth, maskHeight}, false)) {
            SplashOutputDev::drawMaskedImage(state, ref, str, width, height, colors, interpolate,
                                             maskStr, maskWidth, maskHeight, maskInvert,
                                             maskInterpolate);
        }
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colors, bool interpolate, Stream* maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap* maskColors,
                             bool maskInterpolate) override
    {
        if (!skipsImage({str, width, height, colors}, {maskStr, maskWidth, maskHeight, maskColors},
                        false)) {
            SplashOutputDev::drawSoftMaskedImage(state, ref, str, width, height, colors,
                                                 interpolate, maskStr, maskWidth, maskHeight,
                                                 maskColors, maskInterpolate);
        }
    }

    // A group begun before the deadline is ended, painted or made a mask as poppler asks; one
    // asked for after it is not begun, and neither ended nor used. Each group in force holds a
    // bitmap of its area and is painted when it ends, whatever the time: forms nested twenty
    // deep, each a page-sized group, took 1.2 GB and ran two seconds past the deadline at 288
    // dpi. A group that would take the groups in force past maxGroupPixels, or their painting
    // past the time left, ends the drawing (drawn without it, its content would show wrongly).
    void beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* colorSpace,
                                bool isolated, bool knockout, bool forSoftMask) override
    {
        if (!isPassed()) {
            Box box;
            for (const auto& [x, y] : {std::pair{bbox[0], bbox[1]},
                                       {bbox[2], bbox[1]},
                                       {bbox[0], bbox[3]},
                                       {bbox[2], bbox[3]}}) {
                box.addUser(state, x, y);
            }
            const double pixels = m_groupPixels + clippedArea(state, box);
            if (pixels > maxGroupPixels ||
                pixels * static_cast<double>(groupPixelTime.count() * WorkDeadline::stretch) >
                    static_cast<double>(m_deadline.timeLeft().count())) {
                m_isEnded = true;
                m_leftOut = true;
            }
            m_savedGroupPixels.push_back(m_groupPixels);
            m_groupPixels = pixels;
        } else {
            m_savedGroupPixels.push_back(m_groupPixels);
        }
        m_skippedGroups.push_back(isPassed());
        m_groupsForSoftMasks.push_back(forSoftMask);
        m_unweighedContent += forSoftMask ? 1 : 0;
        if (!m_skippedGroups.back()) {
            SplashOutputDev::beginTransparencyGroup(state, bbox, colorSpace, isolated, knockout,
                                                    forSoftMask);
        }
    }
    void endTransparencyGroup(GfxState* state) override
    {
        m_endedSkipped = !m_skippedGroups.empty() && m_skippedGroups.back();
        if (!m_skippedGroups.empty()) {
            m_skippedGroups.pop_back();
        }
        if (!m_groupsForSoftMasks.empty()) {
            m_unweighedContent -= m_groupsForSoftMasks.back() ? 1 : 0;
            m_groupsForSoftMasks.pop_back();
        }
        if (!m_savedGroupPixels.empty()) {
            m_groupPixels = m_savedGroupPixels.back();
            m_savedGroupPixels.pop_back();
        }
        if (!m_endedSkipped) {
            SplashOutputDev::endTransparencyGroup(state);
        }
    }
    void paintTransparencyGroup(GfxState* state, const double* bbox) override
    {
        if (!m_endedSkipped) {
            SplashOutputDev::paintTransparencyGroup(state, bbox);
        }
    }
    void setSoftMask(GfxState* state, const double* bbox, bool alpha, Function* transfer,
                     GfxColor* backdrop) override
    {
        if (!m_endedSkipped) {
            SplashOutputDev::setSoftMask(state, bbox, alpha, transfer, backdrop);
        }
    }

    // Whether work was left undrawn that the deadline did not cut.
    bool leftOut() const { return m_leftOut; }

  private:
    static constexpr std::chrono::nanoseconds imagePixelTime{25};
    static constexpr std::chrono::nanoseconds pathCrossingTime{400};
    // A small fill of a split shading, from the operators poppler makes to the pixels.
    static constexpr std::chrono::nanoseconds splitFillTime{5'000};
    static constexpr std::chrono::nanoseconds patchPixelTime{3};
    // Shading types poppler leaves to the device on request.
    static constexpr int patchMesh = 6;
    static constexpr int tensorPatchMesh = 7;
    // Making a group's bitmap, drawing into it and painting it.
    static constexpr std::chrono::nanoseconds groupPixelTime{40};

    static SplashColorPtr paperColor()
    {
        static SplashColor paper = {255, 255, 255, 255};
        return paper;
    }

    bool isPassed() { return m_isEnded || m_deadline.isPassed(); }

    // Splash finds where each of a path's segments crosses each row it spans, four rows to a
    // pixel, and sorts every row's crossings, all inside one operator: 40,000 segments across a
    // Letter page at 72 dpi took 20 s and 800 MB. A path is painted only when its crossings, at
    // pathCrossingTime each, fit in the time the drawing has left; otherwise it is left undrawn
    // and the drawing is not whole. A stroke's segments span its width too.
    bool skipsPath(GfxState* state, bool isStroke = false)
    {
        if (isPassed()) {
            return true;
        }
        const double crossings = pathCrossings(state, isStroke);
        if (crossings * static_cast<double>(pathCrossingTime.count() * WorkDeadline::stretch) >
            static_cast<double>(m_deadline.timeLeft().count())) {
            m_leftOut = true;
            return true;
        }
        return false;
    }
    bool endsAtPath(GfxState* state, bool isStroke = false)
    {
        if (isPassed()) {
            return true;
        }
        const double crossings = pathCrossings(state, isStroke);
        m_clipCrossings += crossings;
        if (m_clipCrossings > maxClipCrossings || skipsPath(state, isStroke)) {
            m_isEnded = true;
            m_leftOut = true;
            return true;
        }
        return false;
    }
    double pathCrossings(GfxState* state, bool isStroke)
    {
        constexpr double rowsPerPixel = 4;
        const double height = getBitmapHeight();
        const double width = isStroke ? state->transformWidth(state->getLineWidth()) : 0;
        // Rows off the bitmap are never crossed.
        const auto row = [&](int point, const GfxSubpath* subpath) {
            double x = 0;
            double y = 0;
            state->transform(subpath->getX(point), subpath->getY(point), &x, &y);
            return std::isnan(y) ? 0 : std::clamp(y, 0.0, height);
        };
        double crossings = 0;
        const GfxPath* path = state->getPath();
        for (int i = 0; i < path->getNumSubpaths(); ++i) {
            const GfxSubpath* subpath = path->getSubpath(i);
            const int points = subpath->getNumPoints();
            if (points == 0) {
                continue;
            }
            const double first = row(0, subpath);
            double last = first;
            for (int point = 1; point < points; ++point) {
                const double next = row(point, subpath);
                crossings += 1 + rowsPerPixel * (std::abs(next - last) + std::min(width, height));
                last = next;
            }
            crossings += 1 + rowsPerPixel * std::abs(first - last);
        }
        return crossings;
    }

    // Whether a shading that runs its functions (`colorAt`, at fractions of its domain, when it
    // has them) and converts its colour space for each of `pixels` is left undrawn: the drawing's
    // time left must hold both for every pixel besides splash's own work there.
    bool skipsShading(double pixels, GfxColorSpace* space,
                      const std::function<void(double, double)>& colorAt = {})
    {
        if (isPassed()) {
            return true;
        }
        if (pixels <= 0) {
            return false;
        }
        const auto each = colorAt ? timeOfEach(m_deadline, colorAt) : 0.0;
        const auto conversion = conversionTime(m_deadline, space);
        const double pixelTime =
            static_cast<double>(imagePixelTime.count() * WorkDeadline::stretch);
        if (!each || !conversion ||
            (*each + *conversion + pixelTime) * pixels >
                static_cast<double>(m_deadline.timeLeft().count())) {
            m_leftOut = true;
            return true;
        }
        return false;
    }

    // Bounds of points in device space.
    struct Box {
        double xMin = HUGE_VAL;
        double yMin = HUGE_VAL;
        double xMax = -HUGE_VAL;
        double yMax = -HUGE_VAL;
        static Box everywhere() { return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL}; }
        // A point in user space, through the current transform.
        void addUser(GfxState* state, double userX, double userY)
        {
            double x = 0;
            double y = 0;
            state->transform(userX, userY, &x, &y);
            add(x, y);
        }
        void add(double x, double y)
        {
            xMin = std::min(xMin, x);
            yMin = std::min(yMin, y);
            xMax = std::max(xMax, x);
            yMax = std::max(yMax, y);
        }
    };

    // The pixels of a box that lie inside the clip and the bitmap.
    double clippedArea(GfxState* state, const Box& box)
    {
        double clipXMin = 0;
        double clipYMin = 0;
        double clipXMax = 0;
        double clipYMax = 0;
        state->getClipBBox(&clipXMin, &clipYMin, &clipXMax, &clipYMax);
        clipXMin = std::max(clipXMin, 0.0);
        clipYMin = std::max(clipYMin, 0.0);
        clipXMax = std::min(clipXMax, static_cast<double>(getBitmapWidth()));
        clipYMax = std::min(clipYMax, static_cast<double>(getBitmapHeight()));
        const double width = std::min(box.xMax, clipXMax) - std::max(box.xMin, clipXMin);
        const double height = std::min(box.yMax, clipYMax) - std::max(box.yMin, clipYMin);
        // NaN from a degenerate matrix covers nothing.
        return width > 0 && height > 0 ? width * height : 0;
    }
    double functionShadingPixels(GfxState* state, const GfxFunctionShading& shading)
    {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        shading.getDomain(&x0, &y0, &x1, &y1);
        const double* m = shading.getMatrix();
        Box box;
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
            box.addUser(state, x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]);
        }
        return clippedArea(state, box);
    }
    double trianglePixels(GfxState* state, GfxGouraudTriangleShading& shading)
    {
        double pixels = 0;
        for (int i = 0; i < shading.getNTriangles(); ++i) {
            double x[3];
            double y[3];
            double t[3];
            shading.getTriangle(i, &x[0], &y[0], &t[0], &x[1], &y[1], &t[1], &x[2], &y[2], &t[2]);
            Box box;
            double deviceX[3];
            double deviceY[3];
            for (int corner = 0; corner < 3; ++corner) {
                state->transform(x[corner], y[corner], &deviceX[corner], &deviceY[corner]);
                box.add(deviceX[corner], deviceY[corner]);
            }
            const double area = std::abs((deviceX[1] - deviceX[0]) * (deviceY[2] - deviceY[0]) -
                                         (deviceX[2] - deviceX[0]) * (deviceY[1] - deviceY[0])) /
                                2;
            pixels += std::min(area, clippedArea(state, box));
        }
        return pixels;
    }

    // poppler splits a shape in four until its corners' colours lie within `close` of each
    // other, at most `most` times; each split halves the distance between them.
    static int splits(double apart, double close, int most)
    {
        return apart > close
                   ? static_cast<int>(std::min<double>(most, std::ceil(std::log2(apart / close))))
                   : 0;
    }
    // The time a triangle mesh split into fills takes at most: colours within 3/256 of each
    // other, at most six splits.
    static std::chrono::nanoseconds triangleWork(GfxGouraudTriangleShading& shading)
    {
        const int components = std::min(shading.getColorSpace()->getNComps(), gfxColorMaxComps);
        double fills = 0;
        for (int i = 0; i < shading.getNTriangles(); ++i) {
            double x[3];
            double y[3];
            GfxColor color[3];
            shading.getTriangle(i, &x[0], &y[0], &color[0], &x[1], &y[1], &color[1], &x[2], &y[2],
                                &color[2]);
            double apart = 0;
            for (int c = 0; c < components; ++c) {
                const auto [low, high] = std::minmax({color[0].c[c], color[1].c[c], color[2].c[c]});
                apart = std::max(apart, static_cast<double>(high) - low);
            }
            fills += std::pow(4.0, splits(apart, gfxColorComp1 * 3.0 / 256, 6));
        }
        return std::chrono::nanoseconds{static_cast<std::int64_t>(
            std::min(fills * static_cast<double>(splitFillTime.count()), 1e18))};
    }
    // The time a patch mesh split into fills takes at most: colours within 3/256 of each other,
    // or a function's input within 1/200 of its domain; six splits at most, of which a mesh of
    // more patches starts with up to three made, and its fills paint every pixel of the patch.
    std::chrono::nanoseconds patchWork(GfxState* state, GfxPatchMeshShading& shading)
    {
        const int patches = shading.getNPatches();
        const int made = patches > 128 ? 3 : patches > 64 ? 2 : patches > 16 ? 1 : 0;
        const bool isParameterized = shading.isParameterized();
        const double close =
            isParameterized
                ? (shading.getParameterDomainMax() - shading.getParameterDomainMin()) / 200
                : 3.0 / 256;
        const int components =
            isParameterized ? 1 : std::min(shading.getColorSpace()->getNComps(), gfxColorMaxComps);
        double time = 0;
        for (int i = 0; i < patches; ++i) {
            const GfxPatch* patch = shading.getPatch(i);
            double apart = 0;
            for (int c = 0; c < components; ++c) {
                const auto [low, high] =
                    std::minmax({patch->color[0][0].c[c], patch->color[0][1].c[c],
                                 patch->color[1][0].c[c], patch->color[1][1].c[c]});
                apart = std::max(apart, high - low);
            }
            Box box;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    box.addUser(state, patch->x[row][column], patch->y[row][column]);
                }
            }
            time += std::pow(4.0, splits(apart, close, 6 - made)) *
                        static_cast<double>(splitFillTime.count()) +
                    clippedArea(state, box) * static_cast<double>(patchPixelTime.count());
        }
        return std::chrono::nanoseconds{static_cast<std::int64_t>(std::min(time, 1e18))};
    }
    // Each fill of a split mesh converts its colour once.
    bool skipsSplitting(std::chrono::nanoseconds work, GfxColorSpace* space)
    {
        const auto conversion = conversionTime(m_deadline, space);
        const double fillTime = static_cast<double>(splitFillTime.count());
        // Measured times are the build's own; the constants are stretched.
        const auto estimate = static_cast<double>(work.count());
        if (!conversion || estimate * WorkDeadline::stretch + estimate / fillTime * *conversion >
                               static_cast<double>(m_deadline.timeLeft().count())) {
            m_leftOut = true;
            return true;
        }
        return false;
    }

    struct Image {
        Stream* data = nullptr;
        int width = 0;
        int height = 0;
        GfxImageColorMap* colors = nullptr;
    };
    // Rows are read at imagePixelTime a pixel; JBIG2 and JPEG decoders first decode at the size
    // their own data declares, which may be far beyond the dictionary's, and hold what they
    // decode until the image is drawn. JPEG 2000 images were weighed before poppler had them.
    // poppler reads an inline image's data only once, so nothing looks at it ahead: in the page's
    // content and its forms and widgets it is left to the worker's memory cap and deadline, and
    // elsewhere left undrawn.
    bool skipsImage(const Image& image, const Image& mask, bool isInline)
    {
        if (isPassed()) {
            return true;
        }
        std::optional<ImageDecoding> decoding = ImageDecoding{};
        for (const auto& part : {image, mask}) {
            Dict* dict = part.data != nullptr ? part.data->getDict() : nullptr;
            const bool isLeftOutOfCopy = dict != nullptr && dict->lookup(leftOutImageKey).isBool();
            const auto inlineImage = !isInline ? InlineImage::no
                                     : m_unweighedContent == 0 && !m_isInOtherAnnotation
                                         ? InlineImage::weighed
                                         : InlineImage::unweighed;
            const auto partDecoding =
                part.data != nullptr ? decodingBeforeRows(part.data, inlineImage) : ImageDecoding{};
            if (isLeftOutOfCopy || !decoding || !partDecoding) {
                decoding.reset();
                break;
            }
            decoding->bytes = std::max(decoding->bytes, partDecoding->bytes);
            decoding->time += partDecoding->time;
        }
        const double pixels = static_cast<double>(image.width) * image.height +
                              static_cast<double>(mask.width) * mask.height;
        // poppler makes a table of a single component's colours of up to 8 bits, and converts
        // every other pixel on its own.
        std::optional<double> conversion = 0.0;
        for (const auto& part : {image, mask}) {
            if (part.colors != nullptr && conversion &&
                (part.colors->getNumPixelComps() > 1 || part.colors->getBits() > 8)) {
                const auto each = conversionTime(m_deadline, part.colors->getColorSpace());
                conversion = each ? std::optional(*conversion + *each * part.width * part.height)
                                  : std::nullopt;
            }
        }
        // Measured times are the build's own; the constants are stretched.
        const double time = (pixels * static_cast<double>(imagePixelTime.count()) +
                             (decoding ? static_cast<double>(decoding->time.count()) : 0)) *
                                WorkDeadline::stretch +
                            conversion.value_or(0);
        if (!decoding || !conversion || decoding->bytes > maxDecodedImageBytes ||
            time > static_cast<double>(m_deadline.timeLeft().count())) {
            m_leftOut = true;
            return true;
        }
        return false;
    }

    WorkDeadline& m_deadline;
    std::vector<bool> m_skippedGroups;
    std::vector<bool> m_skippedImageMasks;
    std::vector<bool> m_groupsForSoftMasks;
    // Content the copy handed to poppler did not weigh: Type 3 glyphs, pattern cells and soft
    // masks being drawn, and annotations other than widgets.
    int m_unweighedContent = 0;
    bool m_isInOtherAnnotation = false;
    bool m_endedSkipped = false;
    bool m_leftOut = false;
    // Past a clip too costly to make, nothing more is drawn.
    bool m_isEnded = false;
    int m_clippingGlyphs = 0;
    double m_clipCrossings = 0;
    // The pixels of the groups in force, and before each was begun.
    double m_groupPixels = 0;
    std::vector<double> m_savedGroupPixels;
    std::vector<double> m_savedClipCrossings;
};

} // namespace orvane::pdf::detail
