#include "window/headline_presenter.h"

#include "platform/window.h"
#include "window/bar_scheme.h"
#include "window/work_area.h"

#include <cmath>

namespace ticker {

namespace {

/// Rounds to the nearest whole number, a half to the even neighbour.
double roundEven(double v) {
    return std::nearbyint(v);
}

/// Sets `font` on `label`, then lowers it a point at a time until the label is no
/// wider than `width` or the smallest size is reached.
void shrinkToFit(BarModel& model, ElementId label, FontSpec font, double width) {
    model.setFont(label, font);
    while (model[label].width > width && font.points > kSmallestPoints) {
        font.points -= 1;
        model.setFont(label, font);
    }
}

} // namespace

double headlineBandWidth(const BarModel& model, double innerWidth) {
    const Element& plate = model[ElementId::NamePlate];
    return innerWidth - plate.width - plate.left;
}

void fitHeadlineStrip(BarModel& model, double innerWidth) {
    using enum ElementId;
    model.setWidth(shpHeadlineBack, headlineBandWidth(model, innerWidth));
    model.setLeft(lblHeadline, model[shpHeadlineBack].left);
    model.setLeft(lblDescription, model[lblHeadline].left);
}

BarGeometry dockedBar(const WorkArea& area, std::int32_t width, std::int32_t height,
                      bool collapsed) {
    return BarGeometry{area.WorkAreaLeft(), area.dockedTop(height),
                       collapsed ? width : area.WorkAreaWidth(), height};
}

void setStoryPointers(BarModel& model) {
    for (const ElementId label : {ElementId::lblHeadline, ElementId::lblDescription}) {
        model.setPointer(label, ElementPointer::Hand);
        model.setToolTip(label, kStoryToolTip);
    }
}

void coverBands(BarModel& model) {
    using enum ElementId;
    const Element& band = model[shpHeadlineBack];
    model.setLeft(shpHeadline, band.left);
    model.setTop(shpHeadline, band.top);
    model.setWidth(shpHeadline, band.width);
    model.setHeight(shpHeadline, band.height);
    model.setLeft(shpDescription, band.left);
    model.setTop(shpDescription, band.height);
    model.setWidth(shpDescription, band.width);
    model.setHeight(shpDescription, kBarInnerHeight - band.height + 5);
}

void showHeadline(BarModel& model, const BarScheme& scheme, const std::string& text,
                  bool breakingNews) {
    using enum ElementId;
    const Colour bar = scheme.BarColour;
    if (breakingNews) {
        model.setFore(lblHeadline, bar);
        model.setBack(lblHeadline, kWhite);
        model.setFill(shpHeadlineBack, kWhite);
    } else {
        model.setFore(lblHeadline, kWhite);
        model.setBack(lblHeadline, bar);
        model.setFill(shpHeadlineBack, bar);
        model.setFill(shpHeadline, bar);
    }
    model.setCaption(lblHeadline, labelCaption(text));
    shrinkToFit(model, lblHeadline, FontSpec{scheme.HeadlineFontName, kHeadlinePoints, false},
                model[shpHeadlineBack].width);

    const Element& band = model[shpHeadlineBack];
    const Element& logo = model[Logo];
    model.setTop(lblHeadline,
                 band.top + roundEven(band.height / 2) - roundEven(model[lblHeadline].height / 2));
    model.setLeft(lblHeadline, logo.width + logo.left + 2);
}

void showDescription(BarModel& model, const BarScheme& scheme, const std::string& text,
                     double innerWidth) {
    using enum ElementId;
    model.setCaption(lblDescription, labelCaption(text));
    FontSpec font{scheme.DescriptionFontName, kDescriptionPoints, innerWidth > kBoldAboveWidth};
    model.setFont(lblDescription, font);
    if (model[lblDescription].width > model[shpDescription].width) {
        font.name = kNarrowDescriptionFont;
        shrinkToFit(model, lblDescription, font, model[shpDescription].width);
    }

    const Element& band = model[shpHeadlineBack];
    const Element& logo = model[Logo];
    model.setTop(lblDescription,
                 band.top + band.height + 10 - roundEven(model[lblDescription].height / 2) - 1);
    model.setLeft(lblDescription, logo.width + logo.left + 3);
}

} // namespace ticker
