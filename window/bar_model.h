#pragma once

#include "platform/colour.h"
#include "platform/text_measurer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ticker {

class TextMeasurer;

/// The bar's elements. The numbering is only an index; `kDrawingOrder` gives the
/// order in which they are drawn.
enum class ElementId : std::uint8_t {
    Logo,             ///< the product logo; opens the settings
    NamePlate,        ///< the maker's name plate; opens the home page
    CollapseButton,   ///< window button: collapse to the logo column
    ExpandButton,     ///< window button: expand to full width
    MinimiseButton,   ///< window button: minimise
    CloseButton,      ///< window button: close the program
    HeadlineBand,     ///< background of the headline band
    HeadlineCover,    ///< cover over the headline, wiped away by the reveal
    Headline,         ///< the headline
    DescriptionCover, ///< cover over the description, wiped away by the reveal
    Description,      ///< the description
};
inline constexpr std::size_t kElementCount = 11;

enum class ElementKind : std::uint8_t { Picture, Shape, Label };

/// The pointer shown over an element.
enum class ElementPointer : std::uint8_t {
    Default, ///< the system's arrow
    Hand,    ///< the program's pointing-hand picture
    Surface, ///< whatever the window's own surface shows (filled rectangles)
};

/// One element of the bar, in the bar's inner pixels.
struct Element {
    const char* name = "";
    ElementKind kind = ElementKind::Shape;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;
    Colour fill = kBlack;     ///< shapes
    Colour back = kBlack;     ///< labels (opaque background)
    Colour fore = kWhite;     ///< labels
    std::string caption;      ///< labels; "&&" shows one ampersand
    FontSpec font;            ///< labels
    const char* picture = ""; ///< pictures: the resource that holds it
    std::string toolTip;
    ElementPointer pointer = ElementPointer::Surface;
    /// Labels: the text is an alert, for assistive technology to announce as it appears
    /// (the breaking-news banner).
    bool alert = false;

    bool contains(double x, double y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

/// Back to front.
inline constexpr std::array<ElementId, kElementCount> kDrawingOrder = {
    ElementId::Logo,          ElementId::HeadlineBand,
    ElementId::Description,   ElementId::DescriptionCover,
    ElementId::CloseButton,   ElementId::MinimiseButton,
    ElementId::ExpandButton,  ElementId::CollapseButton,
    ElementId::NamePlate,     ElementId::Headline,
    ElementId::HeadlineCover,
};

inline constexpr std::int32_t kBarInnerHeight = 67; ///< pixels
inline constexpr Colour kDescriptionColour = rgb(20, 56, 104);

/// The text a label shows for `caption`: "&&" is one ampersand, and a single "&"
/// (an access-key marker) is not shown.
std::string labelText(const std::string& caption);

/// The caption that makes a label show `text` as it stands: each ampersand doubled.
std::string labelCaption(std::string_view text);

/// The bar's control model: every element with its place, look and text, and the
/// window's background. Labels size themselves to their text. Every change that
/// alters what is seen advances `revision()`, so the view repaints only then.
class BarModel {
  public:
    explicit BarModel(TextMeasurer& text);

    const Element& operator[](ElementId id) const { return elements_[index(id)]; }

    void setLeft(ElementId id, double v) { set(id, &Element::left, v); }
    void setTop(ElementId id, double v) { set(id, &Element::top, v); }
    void setWidth(ElementId id, double v) { set(id, &Element::width, v); }
    void setHeight(ElementId id, double v) { set(id, &Element::height, v); }
    void setVisible(ElementId id, bool v) { set(id, &Element::visible, v); }
    void setFill(ElementId id, Colour v) { set(id, &Element::fill, v); }
    void setBack(ElementId id, Colour v) { set(id, &Element::back, v); }
    void setFore(ElementId id, Colour v) { set(id, &Element::fore, v); }
    void setToolTip(ElementId id, const std::string& v) { set(id, &Element::toolTip, v); }
    void setPointer(ElementId id, ElementPointer v) { set(id, &Element::pointer, v); }
    void setAlert(ElementId id, bool v) { set(id, &Element::alert, v); }
    /// Sets a label's text and sizes the label to it.
    void setCaption(ElementId id, const std::string& caption);
    /// Sets a label's font and sizes the label to its text.
    void setFont(ElementId id, const FontSpec& font);

    Colour background() const { return background_; }
    void setBackground(Colour c);

    /// The element that takes a press at (x, y): the frontmost visible picture or
    /// label there. Nothing means the window's own surface (filled rectangles take
    /// no presses).
    std::optional<ElementId> hitTest(double x, double y) const;

    std::uint64_t revision() const { return revision_; }

  private:
    static constexpr std::size_t index(ElementId id) { return static_cast<std::size_t>(id); }

    template <typename T> void set(ElementId id, T Element::*member, const T& value) {
        T& slot = elements_[index(id)].*member;
        if (!(slot == value)) {
            slot = value;
            ++revision_;
        }
    }
    void autoSize(ElementId id);

    TextMeasurer& text_;
    std::array<Element, kElementCount> elements_;
    Colour background_ = kDescriptionColour;
    std::uint64_t revision_ = 1;
};

} // namespace ticker
