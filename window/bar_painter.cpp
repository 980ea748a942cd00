/*
 * Turns the model into canvas calls and works out which pixels need repainting. `paintBar` clips
 * to a region, fills it with the background, then draws each visible element that reaches the
 * region, in drawing order. `paintCovers` draws only the covers, which lets a caller paint the bar
 * without them and then lay them on separately. `BarRepaints` keeps a `BarSnapshot` of what it
 * last asked to show; on a new revision it diffs each element against it and gathers their changed
 * pixels. A first request or a change of background asks for the whole bar instead.
 */
#include "window/bar_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ticker {

namespace {

/// Whether two states of an element differ in their place and size only.
bool onlyPlaceDiffers(const Element& a, const Element& b) {
    // The copy takes `a`'s geometry so that `looksDifferent` compares only the remaining drawn
    // fields.
    Element moved = b;
    moved.left = a.left;
    moved.top = a.top;
    moved.width = a.width;
    moved.height = a.height;
    return !looksDifferent(a, moved);
}

/// The pixels a filled rectangle certainly covers: an edge between pixels is rounded to
/// either of them, so only the pixels wholly inside are sure.
PixelBox pixelsInside(const Element& e) {
    // For a left edge of 10.5 and a width of 5, this gives columns 11 to 15 (exclusive), while
    // `alignedPixels` gives 10 to 16.
    const PixelBox inside{static_cast<int>(std::ceil(e.left)), static_cast<int>(std::ceil(e.top)),
                          static_cast<int>(std::floor(e.left + e.width)),
                          static_cast<int>(std::floor(e.top + e.height))};
    // A rectangle inside a single pixel gives an inverted box (left 10.2, right 10.7 gives 11 and
    // 10); it is turned into the zero box.
    return inside.empty() ? PixelBox{} : inside;
}

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    // With no common pixel the result is an empty box, which intersects nothing, so `addOutside`
    // then adds the whole box.
    if (!a.intersects(b)) {
        return {};
    }
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

/// Adds the pixels of `box` outside `hole` to `region`, as up to four rectangles.
void addOutside(const PixelBox& box, const PixelBox& hole, PixelRegion& region) {
    if (box.empty()) {
        return;
    }
    if (!box.intersects(hole)) {
        region.push_back(box);
        return;
    }
    // The side pieces use only the rows shared with the hole, so they do not repeat the rows of
    // the pieces above and below. For a box of columns 0 to 10, rows 0 to 10, and a hole of
    // columns 3 to 6, rows 2 to 8, the pieces are rows 0 to 2, rows 8 to 10, and columns 0 to 3
    // and 6 to 10 on rows 2 to 8.
    const int middleTop = std::max(box.top, hole.top);
    const int middleBottom = std::min(box.bottom, hole.bottom);
    const PixelBox pieces[] = {
        {box.left, box.top, box.right, hole.top},         // above the hole
        {box.left, hole.bottom, box.right, box.bottom},   // below it
        {box.left, middleTop, hole.left, middleBottom},   // left of it
        {hole.right, middleTop, box.right, middleBottom}, // right of it
    };
    for (const PixelBox& piece : pieces) {
        if (!piece.empty()) {
            region.push_back(piece);
        }
    }
}

/// The pixels an element may draw on: a picture or a filled rectangle rounds its edges to
/// whole pixels, a label's glyphs may reach past it.
PixelBox reachOf(const Element& e) {
    // Labels take `pixelsOf` with its 4-pixel spare because glyph ink is not cut at the label's
    // box.
    return e.kind == ElementKind::Label ? pixelsOf(e) : alignedPixels(placeOf(e));
}

BarRect barRectOf(const PixelBox& box) {
    return BarRect{static_cast<double>(box.left), static_cast<double>(box.top),
                   static_cast<double>(box.right - box.left),
                   static_cast<double>(box.bottom - box.top)};
}

} // namespace

bool intersects(const PixelRegion& region, const PixelBox& box) {
    return std::any_of(region.begin(), region.end(),
                       [&box](const PixelBox& r) { return r.intersects(box); });
}

PixelBox alignedPixels(const BarRect& rect) {
    return PixelBox{static_cast<int>(std::floor(rect.left)), static_cast<int>(std::floor(rect.top)),
                    static_cast<int>(std::ceil(rect.left + rect.width)),
                    static_cast<int>(std::ceil(rect.top + rect.height))};
}

PixelBox pixelsOf(const Element& e) {
    // A picture at (10, 10) of size 5 × 5 aligns to 10 to 15 and, with a spare of 1, covers 9 to
    // 16; a label would cover 6 to 19.
    const int spare = e.kind == ElementKind::Label ? 4 : 1;
    const PixelBox r = alignedPixels(placeOf(e));
    return PixelBox{r.left - spare, r.top - spare, r.right + spare, r.bottom + spare};
}

bool looksDifferent(const Element& a, const Element& b) {
    // Only drawn fields are compared: the tool tip, the pointer, the alert flag and the name can
    // change without any repaint. Picture names are compared as strings, not as pointers.
    return a.left != b.left || a.top != b.top || a.width != b.width || a.height != b.height ||
           a.visible != b.visible || a.fill != b.fill || a.back != b.back || a.fore != b.fore ||
           a.caption != b.caption || !(a.font == b.font) || std::strcmp(a.picture, b.picture) != 0;
}

bool isCover(ElementId id) {
    return id == ElementId::HeadlineCover || id == ElementId::DescriptionCover;
}

bool coversLieOnTop(const BarModel& model) {
    // For each visible cover, only the elements after it in the drawing order are checked, since
    // the earlier ones are painted beneath it. The answer is true when no such non-cover element's
    // reach touches the cover's pixels, and also when no cover is visible.
    for (auto cover = kDrawingOrder.begin(); cover != kDrawingOrder.end(); ++cover) {
        if (!isCover(*cover) || !model[*cover].visible) {
            continue;
        }
        const PixelBox covered = alignedPixels(placeOf(model[*cover]));
        for (auto above = cover + 1; above != kDrawingOrder.end(); ++above) {
            const Element& e = model[*above];
            if (!isCover(*above) && e.visible && reachOf(e).intersects(covered)) {
                return false;
            }
        }
    }
    return true;
}

void paintBar(const BarModel& model, BarCanvas& canvas, const PixelRegion& region,
              BarLayers layers) {
    // The clip is set first, so the background fill and every element after it stay inside the
    // region.
    canvas.clip(region);
    for (const PixelBox& r : region) {
        // Rectangles of the region may overlap; filling an overlap twice just paints the same
        // colour again.
        canvas.fillRect(barRectOf(r), model.background());
    }
    for (const ElementId id : kDrawingOrder) {
        const Element& e = model[id];
        // The test uses `pixelsOf` rather than the exact place, matching the pixels that
        // `changedPixels` marks, so an element whose spare reaches into the region is redrawn
        // there. `WithoutCovers` leaves the covers for `paintCovers`.
        if (!e.visible || (layers == BarLayers::WithoutCovers && isCover(id)) ||
            !intersects(region, pixelsOf(e))) {
            continue;
        }
        switch (e.kind) {
        case ElementKind::Picture:
            canvas.drawPicture(placeOf(e), e.picture);
            break;
        case ElementKind::Shape:
            canvas.fillRect(placeOf(e), e.fill);
            break;
        case ElementKind::Label:
            // The label's background is filled before its text, and the text is drawn unclipped by
            // the label, so ink past its edge lands on what lies there.
            canvas.fillRect(placeOf(e), e.back);
            canvas.drawText(e.left, e.top, labelText(e.caption), e.font, e.fore);
            break;
        }
    }
}

void paintCovers(const BarModel& model, BarCanvas& canvas, const PixelRegion& region) {
    canvas.clip(region);
    for (const ElementId id : kDrawingOrder) {
        const Element& e = model[id];
        // Covers are drawn in drawing order, so where both overlap the later one ends up on top.
        if (isCover(id) && e.visible && intersects(region, pixelsOf(e))) {
            canvas.fillRect(placeOf(e), e.fill);
        }
    }
}

BarSnapshot::BarSnapshot(const BarModel& model) : background_(model.background()) {
    for (std::size_t i = 0; i < kElementCount; ++i) {
        // Copies by casting each index, relying on the ids running from 0 to `kElementCount` - 1.
        elements_[i] = model[static_cast<ElementId>(i)];
    }
}

bool BarSnapshot::looksTheSameBesideCovers(const BarModel& model) const {
    if (background_ != model.background()) {
        return false;
    }
    for (std::size_t i = 0; i < kElementCount; ++i) {
        const auto id = static_cast<ElementId>(i);
        // Covers are skipped, so moving a cover alone keeps this true.
        if (!isCover(id) && looksDifferent(model[id], elements_[i])) {
            return false;
        }
    }
    return true;
}

// For a cover at left 65 and width 116 that moves to left 75 and width 106, with the same top and
// height, the inner boxes share columns 75 to 181. Only the old strip of columns 65 to 75 is
// returned, instead of both whole rectangles.
PixelRegion changedPixels(const Element& was, const Element& now) {
    PixelRegion pixels;
    if (was.kind == ElementKind::Shape && was.visible && now.visible &&
        onlyPlaceDiffers(was, now)) {
        const PixelBox coveredBothTimes = intersection(pixelsInside(was), pixelsInside(now));
        addOutside(alignedPixels(placeOf(was)), coveredBothTimes, pixels);
        addOutside(alignedPixels(placeOf(now)), coveredBothTimes, pixels);
        return pixels;
    }
    // In every other case each visible state adds its whole `pixelsOf`, so a hidden state adds
    // nothing.
    for (const Element* e : {&was, &now}) {
        if (e->visible) {
            pixels.push_back(pixelsOf(*e));
        }
    }
    return pixels;
}

Repaint BarRepaints::request(const BarModel& model) {
    // An unchanged revision, once something has been shown, gives the empty `Repaint`.
    if (shown_ && model.revision() == revision_) {
        return {};
    }
    revision_ = model.revision();
    // After `reset` there is no snapshot, so the next request always asks for the whole bar.
    if (!shown_ || shown_->background() != model.background()) {
        shown_.emplace(model);
        // A new snapshot is taken here, and the `Repaint` comes back with its flag set and no
        // region.
        return Repaint{true, {}};
    }
    Repaint repaint;
    for (std::size_t i = 0; i < kElementCount; ++i) {
        const Element& now = model[static_cast<ElementId>(i)];
        Element& was = shown_->elements_[i];
        if (!looksDifferent(now, was)) {
            continue;
        }
        const PixelRegion pixels = changedPixels(was, now);
        repaint.region.insert(repaint.region.end(), pixels.begin(), pixels.end());
        // The snapshot takes each change as it is found, so the next request compares against what
        // this one asked to show.
        was = now;
    }
    return repaint;
}

void BarRepaints::reset() {
    shown_.reset();
    revision_ = 0;
}

} // namespace ticker
