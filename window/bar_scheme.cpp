/*
 * Sets the bar's colours and font names once at start-up, writing each colour onto the model's
 * elements.
 */
#include "window/bar_scheme.h"

namespace ticker {

void applyColourScheme(BarScheme& scheme, BarModel& model) {
    using enum ElementId;
    scheme.BarColour = kBarColour;
    // The description colour is not kept in the scheme; only the model holds it.
    const Colour description = kDescriptionColour;
    model.setFill(HeadlineCover, scheme.BarColour);
    model.setFill(HeadlineBand, scheme.BarColour);
    model.setBack(Headline, scheme.BarColour);
    model.setFill(DescriptionCover, description);
    model.setBackground(description);
    model.setBack(Description, description);
}

void setFontNames(BarScheme& scheme) {
    scheme.HeadlineFontName = kHeadlineFont;
    scheme.DescriptionFontName = kDescriptionFont;
}

} // namespace ticker
