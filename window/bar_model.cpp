/*
 * Builds the bar's eleven elements at fixed places through three small factories, and converts
 * label captions between their stored ampersand form and the text shown. Labels are measured with
 * the `TextMeasurer` to size themselves. Each setter goes through `set`, which advances the
 * revision only when a value really changes. `hitTest` walks the drawing order from front to back
 * and looks only at pictures and labels.
 */
#include "window/bar_model.h"

#include "platform/product.h"

#include "platform/text_measurer.h"

namespace ticker {

namespace {

// Pictures take presses and show the hand pointer; `visible` defaults to shown, and only the
// expand button starts hidden.
Element picture(const char* name, double l, double t, double w, double h, const char* resource,
                const char* tip, bool visible = true) {
    Element e;
    e.name = name;
    e.kind = ElementKind::Picture;
    e.left = l;
    e.top = t;
    e.width = w;
    e.height = h;
    e.picture = resource;
    e.toolTip = tip;
    e.pointer = ElementPointer::Hand;
    e.visible = visible;
    return e;
}

// Shapes use the surface's pointer; `hitTest` skips them.
Element shape(const char* name, double l, double t, double w, double h, Colour fill) {
    Element e;
    e.name = name;
    e.kind = ElementKind::Shape;
    e.left = l;
    e.top = t;
    e.width = w;
    e.height = h;
    e.fill = fill;
    e.pointer = ElementPointer::Surface;
    return e;
}

// Labels start with no size; the constructor sizes them once all the elements are in place.
Element label(const char* name, double l, double t, Colour back) {
    Element e;
    e.name = name;
    e.kind = ElementKind::Label;
    e.left = l;
    e.top = t;
    e.back = back;
    e.fore = kWhite;
    e.pointer = ElementPointer::Default;
    return e;
}

} // namespace

std::string labelText(const std::string& caption) {
    // Most captions have no ampersand; assistive technology asks for the text at every frame
    // of the wipe.
    if (caption.find('&') == std::string::npos) {
        return caption;
    }
    // For example, "A&&B" gives "A&B", "&File" gives "File", and a trailing single "&" is dropped.
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            out += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

// The inverse of `labelText`: "A&B" becomes "A&&B", which `labelText` turns back into "A&B".
std::string labelCaption(std::string_view text) {
    std::string caption;
    caption.reserve(text.size());
    for (const char c : text) {
        caption += c;
        if (c == '&') {
            caption += '&';
        }
    }
    return caption;
}

BarModel::BarModel(TextMeasurer& text) : text_(text) {
    using enum ElementId;
    // The logo (rows 0 to 45) and the name plate (rows 45 to 67) stack into one column whose 45 +
    // 22 = 67 rows match `kBarInnerHeight`.
    elements_[index(Logo)] = picture("Logo", 0, 0, 67, 45, "logo", "Settings...");
    elements_[index(NamePlate)] =
        picture("NamePlate", 0, 45, 65, 22, "nameplate", "Visit the Vornic Website...");
    // The collapse button lies over the logo's top-left corner, and the expand button takes the
    // same place while it is hidden.
    elements_[index(CollapseButton)] =
        picture("CollapseButton", 0, 0, 10, 10, "collapse", "Collapse");
    elements_[index(ExpandButton)] =
        picture("ExpandButton", 0, 0, 10, 10, "expand", "Expand", false);
    elements_[index(MinimiseButton)] =
        picture("MinimiseButton", 15, 0, 10, 10, "minimise", "Minimise");
    elements_[index(CloseButton)] = picture("CloseButton", 30, 0, 10, 10, "close", "Close");
    elements_[index(HeadlineBand)] = shape("HeadlineBand", 65, 0, 11, 46, kBarColour);
    elements_[index(HeadlineCover)] = shape("HeadlineCover", 65, 0, 116, 46, kBarColour);
    elements_[index(Headline)] = label("Headline", 270, 0, kBarColour);
    elements_[index(DescriptionCover)] =
        shape("DescriptionCover", 65, 45, 146, 21, kDescriptionColour);
    elements_[index(Description)] = label("Description", 372, 45, kDescriptionColour);
    // The captions are still empty here, so this sets the labels to the measured size of empty
    // text in the default font.
    autoSize(Headline);
    autoSize(Description);
}

void BarModel::setCaption(ElementId id, const std::string& caption) {
    set(id, &Element::caption, caption);
    // The caption is stored first so that `autoSize` measures the new text; the width and the
    // height each advance the revision only if the measurement changed.
    autoSize(id);
}

void BarModel::setFont(ElementId id, const FontSpec& font) {
    set(id, &Element::font, font);
    autoSize(id);
}

void BarModel::setBackground(Colour c) {
    if (background_ != c) {
        background_ = c;
        // As with `set`, setting the same colour again leaves the revision alone, so no repaint
        // follows.
        ++revision_;
    }
}

void BarModel::autoSize(ElementId id) {
    const Element& e = elements_[index(id)];
    // It measures the shown text, not the caption, so "&&" is sized as one ampersand.
    const TextExtent extent = text_.measure(labelText(e.caption), e.font);
    setWidth(id, extent.width);
    setHeight(id, extent.height);
}

std::optional<ElementId> BarModel::hitTest(double x, double y) const {
    // Because `kDrawingOrder` runs back to front, walking it in reverse makes the first match the
    // frontmost one. A press at (5, 5) hits the collapse button, which is drawn after the logo,
    // rather than the logo beneath it.
    for (auto it = kDrawingOrder.rbegin(); it != kDrawingOrder.rend(); ++it) {
        const Element& e = elements_[index(*it)];
        // Covers are shapes, so a press on a cover falls through to the headline or description
        // under it, or else to the surface.
        if (e.visible && e.kind != ElementKind::Shape && e.contains(x, y)) {
            return *it;
        }
    }
    return std::nullopt;
}

} // namespace ticker
