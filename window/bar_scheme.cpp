#include "window/bar_scheme.h"

namespace ticker {

void applyColourScheme(BarScheme& scheme, BarModel& model) {
    using enum ElementId;
    scheme.BarColour = kBarColour;
    const Colour description = kDescriptionColour;
    model.setFill(shpHeadline, scheme.BarColour);
    model.setFill(shpHeadlineBack, scheme.BarColour);
    model.setBack(lblHeadline, scheme.BarColour);
    model.setFill(shpDescription, description);
    model.setBackground(description);
    model.setBack(lblDescription, description);
}

void setFontNames(BarScheme& scheme) {
    scheme.HeadlineFontName = kHeadlineFont;
    scheme.DescriptionFontName = kDescriptionFont;
}

} // namespace ticker
