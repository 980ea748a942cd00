/*
 * Lays a story out on the bar's model: it stretches the headline band, lays the wipe's covers over
 * the bands, colours the headline and fits both labels' fonts, and computes the docked window
 * place without moving the window. Each label's caption and font are set before its top, because
 * the top is worked out from the label's height as the model reports it after the font.
 */
#include "window/headline_presenter.h"

#include "platform/window.h"
#include "window/bar_scheme.h"
#include "window/work_area.h"

#include <cmath>

namespace ticker {

namespace {

/// Rounds to the nearest whole number, a half to the even neighbour.
double roundEven(double v) {
    // Under the default rounding mode this is to nearest with ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return std::nearbyint(v);
}

/// Sets `font` on `label`, then lowers it a point at a time until the label is no
/// wider than `width` or the smallest size is reached.
void shrinkToFit(BarModel& model, ElementId label, FontSpec font, double width) {
    model.setFont(label, font);
    // The width is read back after each setFont. Fonts stop at 6 points even when the text is
    // still too wide.
    while (model[label].width > width && font.points > kSmallestPoints) {
        font.points -= 1;
        model.setFont(label, font);
    }
}

} // namespace

double headlineBandWidth(const BarModel& model, double innerWidth) {
    const Element& plate = model[ElementId::NamePlate];
    // Inner width 1000 with the plate at left 10, width 150 gives 840.
    return innerWidth - plate.width - plate.left;
}

void fitHeadlineStrip(BarModel& model, double innerWidth) {
    using enum ElementId;
    model.setWidth(HeadlineBand, headlineBandWidth(model, innerWidth));
    // Both labels end up at the band's left edge; showHeadline and showDescription later move them
    // right of the logo.
    model.setLeft(Headline, model[HeadlineBand].left);
    model.setLeft(Description, model[Headline].left);
}

BarGeometry dockedBar(const WorkArea& area, std::int32_t width, std::int32_t height,
                      bool collapsed) {
    // The top puts the bar's bottom on the work area's bottom, and the passed width is used only
    // when collapsed.
    return BarGeometry{area.WorkAreaLeft(), area.dockedTop(height),
                       collapsed ? width : area.WorkAreaWidth(), height};
}

void setStoryPointers(BarModel& model) {
    for (const ElementId label : {ElementId::Headline, ElementId::Description}) {
        model.setPointer(label, ElementPointer::Hand);
        model.setToolTip(label, kStoryToolTip);
    }
}

void coverBands(BarModel& model) {
    using enum ElementId;
    const Element& band = model[HeadlineBand];
    model.setLeft(HeadlineCover, band.left);
    model.setTop(HeadlineCover, band.top);
    model.setWidth(HeadlineCover, band.width);
    model.setHeight(HeadlineCover, band.height);
    model.setLeft(DescriptionCover, band.left);
    // The description cover's top is the band's height and it runs 5 past the inner height: a band
    // 30 high in an inner height of 60 gives top 30, height 35.
    model.setTop(DescriptionCover, band.height);
    model.setWidth(DescriptionCover, band.width);
    model.setHeight(DescriptionCover, kBarInnerHeight - band.height + 5);
}

void showHeadline(BarModel& model, const BarScheme& scheme, const std::string& text,
                  bool breakingNews) {
    using enum ElementId;
    const Colour bar = scheme.BarColour;
    // Breaking news swaps the colours but leaves the headline cover's fill for the wipe's last
    // tick to set.
    if (breakingNews) {
        model.setFore(Headline, bar);
        model.setBack(Headline, kWhite);
        model.setFill(HeadlineBand, kWhite);
    } else {
        model.setFore(Headline, kWhite);
        model.setBack(Headline, bar);
        model.setFill(HeadlineBand, bar);
        model.setFill(HeadlineCover, bar);
    }
    model.setCaption(Headline, labelCaption(text));
    // Runs after the caption, since the measured width depends on the text.
    shrinkToFit(model, Headline, FontSpec{scheme.HeadlineFontName, kHeadlinePoints, false},
                model[HeadlineBand].width);

    const Element& band = model[HeadlineBand];
    const Element& logo = model[Logo];
    // Centres on the band: top 0, height 31 and label height 21 give 0 + 16 − 10 = 6.
    model.setTop(Headline,
                 band.top + roundEven(band.height / 2) - roundEven(model[Headline].height / 2));
    model.setLeft(Headline, logo.width + logo.left + 2);
}

void showDescription(BarModel& model, const BarScheme& scheme, const std::string& text,
                     double innerWidth) {
    using enum ElementId;
    model.setCaption(Description, labelCaption(text));
    // Bold only above 800; exactly 800 stays regular.
    FontSpec font{scheme.DescriptionFontName, kDescriptionPoints, innerWidth > kBoldAboveWidth};
    model.setFont(Description, font);
    // Measured against the description cover, not the band; the narrow face is tried only when 10
    // points of the regular face overflow.
    if (model[Description].width > model[DescriptionCover].width) {
        font.name = kNarrowDescriptionFont;
        shrinkToFit(model, Description, font, model[DescriptionCover].width);
    }

    const Element& band = model[HeadlineBand];
    const Element& logo = model[Logo];
    // Band top 0, height 31 and label height 15 give 0 + 31 + 10 − 8 − 1 = 32.
    model.setTop(Description,
                 band.top + band.height + 10 - roundEven(model[Description].height / 2) - 1);
    // One pixel further right of the logo than the headline.
    model.setLeft(Description, logo.width + logo.left + 3);
}

} // namespace ticker
