// The bar as assistive technology sees it, through Qt's accessibility interfaces: the parts
// on show with their roles and names, the events that announce changes, and presses.
#include "platform/handler_gate.h"
#include "platform/qt/qt_bar_window.h"
#include "platform/qt/qt_text_measurer.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/recording_events.h"
#include "window/bar_model.h"

#include <QAccessible>
#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::waitUntil;

constexpr std::int32_t kTwips = 15;

using PressEvents = test::RecordingPresses;

/// A role as a word, for messages that read.
std::string roleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Window:
        return "window";
    case QAccessible::PushButton:
        return "button";
    case QAccessible::Link:
        return "link";
    case QAccessible::AlertMessage:
        return "alert";
    default:
        return "role " + std::to_string(role);
    }
}

/// The accessibility events Qt is told of about the bar's parts, as "EVENT PART" lines ("show
/// Banner"), from its creation to its end. Qt passes them on only while its platform's
/// accessibility is active, as a screen reader makes it; the offscreen platform's is made so
/// meanwhile.
class AnnouncedEvents {
  public:
    explicit AnnouncedEvents(QAccessibleInterface* bar)
        : bar_(dynamic_cast<QtBarAccessible*>(bar)) {
        instance = this;
        platform_ = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (platform_) {
            platform_->setActive(true);
        }
        previous_ = QAccessible::installUpdateHandler(&AnnouncedEvents::handle);
    }
    ~AnnouncedEvents() {
        QAccessible::installUpdateHandler(previous_);
        if (platform_) {
            platform_->setActive(false);
        }
        instance = nullptr;
    }
    std::vector<std::string> lines;

  private:
    static void handle(QAccessibleEvent* event) {
        const char* name = nullptr;
        switch (event->type()) {
        case QAccessible::ObjectShow:
            name = "show";
            break;
        case QAccessible::ObjectHide:
            name = "hide";
            break;
        case QAccessible::NameChanged:
            name = "name";
            break;
        case QAccessible::Alert:
            name = "alert";
            break;
        case QAccessible::ObjectCreated:
            name = "added";
            break;
        case QAccessible::ObjectDestroyed:
            name = "removed";
            break;
        default:
            return; // the bar's description, focus and the like
        }
        const QAccessibleInterface* iface = event->accessibleInterface();
        const char* part = "not a part of the bar";
        for (std::size_t i = 0; i < kPartNames.size(); ++i) {
            if (instance->bar_ && iface == instance->bar_->part(static_cast<BarPart>(i))) {
                part = kPartNames[i];
            }
        }
        instance->lines.push_back(std::string(name) + " " + part);
    }
    static constexpr std::array<const char*, kBarPartCount> kPartNames = {
        "Collapse", "Expand",   "Minimise", "Close",       "Settings",
        "HomePage", "Headline", "Banner",   "Description",
    };
    static inline AnnouncedEvents* instance = nullptr;
    QtBarAccessible* bar_;
    QPlatformAccessibility* platform_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};

/// One child of the bar's interface as "ROLE NAME".
std::string describe(const QAccessibleInterface* child) {
    return roleName(child->role()) + " " + child->text(QAccessible::Name).toStdString();
}

std::string line(QAccessible::Role role, const char* name) {
    return roleName(role) + " " + name;
}

class BarAccessibility : public ::testing::Test {
  protected:
    BarAccessibility() {
        bar.attach(model, events);
        bar.move(100 * kTwips, 500 * kTwips, 800 * kTwips, kBarInnerHeight * kTwips);
        bar.show();
        accessible = QAccessible::queryAccessibleInterface(&bar);
    }

    /// The bar's children as "ROLE NAME", in order.
    std::vector<std::string> children() const {
        std::vector<std::string> out;
        for (int i = 0; i < accessible->childCount(); ++i) {
            const QAccessibleInterface* child = accessible->child(i);
            out.push_back(child ? describe(child) : "null");
        }
        return out;
    }

    /// The child named `name`, or null.
    QAccessibleInterface* childNamed(const QString& name) const {
        for (int i = 0; i < accessible->childCount(); ++i) {
            if (accessible->child(i)->text(QAccessible::Name) == name) {
                return accessible->child(i);
            }
        }
        return nullptr;
    }

    /// Shows a story as the program does: the two labels' captions, then tells the bar.
    void showStory(const std::string& headline, const std::string& description,
                   bool banner = false) {
        for (const ElementId label : {ElementId::Headline, ElementId::Description}) {
            model.setToolTip(label, "Click for Full Story");
            model.setPointer(label, ElementPointer::Hand);
        }
        model.setCaption(ElementId::Headline, headline);
        model.setLeft(ElementId::Headline, 150);
        model.setCaption(ElementId::Description, description);
        model.setLeft(ElementId::Description, 150);
        model.setTop(ElementId::Description, 48);
        model.setAlert(ElementId::Headline, banner);
        bar.modelChanged();
    }

    QtTextMeasurer measurer;
    BarModel model{measurer};
    PressEvents events;
    QtBarWindow bar;
    QAccessibleInterface* accessible = nullptr;
};

TEST_F(BarAccessibility, TheBarsChildrenAreThePartsOnShowWithRolesAndNames) {
    using Q = QAccessible;
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), Q::Window);
    EXPECT_EQ(accessible->text(Q::Name), "Vornic Desktop Ticker");
    const std::vector<std::string> buttonsAndLogo = {
        line(Q::PushButton, "Collapse"),
        line(Q::PushButton, "Minimise"),
        line(Q::PushButton, "Close"),
        line(Q::PushButton, "Settings"),
        line(Q::Link, "Visit the Vornic Website"),
    };
    EXPECT_EQ(children(), buttonsAndLogo) << "before the first story: no empty labels";

    // A story: decoded text as the labels show it ("&&" is one ampersand).
    showStory("MARKETS && RATES", "Rates held at 5% \xe2\x80\x94 again");
    std::vector<std::string> withStory = buttonsAndLogo;
    withStory.push_back(line(Q::Link, "MARKETS & RATES"));
    withStory.push_back(line(Q::Link, "Rates held at 5% \xe2\x80\x94 again"));
    EXPECT_EQ(children(), withStory);

    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        SCOPED_TRACE(describe(child));
        EXPECT_EQ(child->parent(), accessible);
        EXPECT_EQ(accessible->indexOfChild(child), i);
        EXPECT_EQ(child->childCount(), 0);
        EXPECT_FALSE(child->state().invisible);
        // Its place on the screen, where the bar's hit test finds it again.
        const QRect place = child->rect();
        ASSERT_FALSE(place.isEmpty());
        EXPECT_EQ(accessible->childAt(place.center().x(), place.center().y()), child);
        ASSERT_NE(child->actionInterface(), nullptr);
        EXPECT_EQ(child->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
    }
    EXPECT_EQ(childNamed("MARKETS & RATES")->text(Q::Description), "Click for Full Story");
    EXPECT_EQ(childNamed("Close")->text(Q::Description), "") << "nothing beyond the name";
    EXPECT_EQ(childNamed("Close")->rect(), QRect(bar.mapToGlobal(QPoint(30, 0)), QSize(10, 10)));
}

TEST_F(BarAccessibility, HiddenPartsAreNotInTheTree) {
    using Q = QAccessible;
    showStory("HEADLINE", "Description");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> absent;
        std::vector<std::string> present;
    };
    const Case cases[] = {
        {"collapsed: expand in place of collapse",
         [&] {
             model.setVisible(ElementId::CollapseButton, false);
             model.setVisible(ElementId::ExpandButton, true);
         },
         {line(Q::PushButton, "Collapse")},
         {line(Q::PushButton, "Expand")}},
        {"a hidden description",
         [&] { model.setVisible(ElementId::Description, false); },
         {line(Q::Link, "Description")},
         {line(Q::Link, "HEADLINE")}},
        {"an emptied headline",
         [&] { model.setCaption(ElementId::Headline, ""); },
         {line(Q::Link, "HEADLINE"), line(Q::Link, "")},
         {line(Q::PushButton, "Settings")}},
    };
    for (const Case& c : cases) {
        c.change();
        bar.modelChanged();
        const std::vector<std::string> now = children();
        for (const std::string& a : c.absent) {
            EXPECT_EQ(std::count(now.begin(), now.end(), a), 0) << c.what << ": " << a;
        }
        for (const std::string& p : c.present) {
            EXPECT_EQ(std::count(now.begin(), now.end(), p), 1) << c.what << ": " << p;
        }
        EXPECT_EQ(accessible->childCount(), static_cast<int>(now.size())) << c.what;
    }
}

TEST_F(BarAccessibility, NamesFollowTheModelAndChangesAreAnnounced) {
    using Q = QAccessible;
    showStory("FIRST", "First story");
    QAccessibleInterface* headline = childNamed("FIRST");
    ASSERT_NE(headline, nullptr);
    const AnnouncedEvents announced(accessible);

    // The next story: the same two links, renamed.
    showStory("SECOND", "Second story");
    EXPECT_EQ(headline->text(Q::Name), "SECOND") << "the same object, named afresh";
    EXPECT_EQ(announced.lines, (std::vector<std::string>{"name Headline", "name Description"}));

    // The wipe moves the covers many times a second: nothing to announce.
    model.setLeft(ElementId::HeadlineCover, 300);
    bar.modelChanged();
    EXPECT_EQ(announced.lines.size(), 2u);

    // Collapsed: one button goes, another comes, and the bar's children are new.
    model.setVisible(ElementId::CollapseButton, false);
    model.setVisible(ElementId::ExpandButton, true);
    bar.modelChanged();
    EXPECT_EQ(std::vector<std::string>(announced.lines.begin() + 2, announced.lines.end()),
              (std::vector<std::string>{"hide Collapse", "removed Collapse", "added Expand",
                                        "show Expand"}));
}

TEST_F(BarAccessibility, TheBannerTakesTheHeadlinesPlaceAsAnAlert) {
    using Q = QAccessible;
    showStory("HARBOUR BRIDGE REOPENS", "Engineers finished early");
    const AnnouncedEvents announced(accessible);

    showStory("BREAKING NEWS", "Quake hits the coast", true);
    EXPECT_EQ(children().at(5), line(Q::AlertMessage, "BREAKING NEWS"));
    EXPECT_EQ(children().at(6), line(Q::Link, "Quake hits the coast"));
    EXPECT_EQ(childNamed("HARBOUR BRIDGE REOPENS"), nullptr);
    EXPECT_EQ(announced.lines,
              (std::vector<std::string>{"hide Headline", "removed Headline", "added Banner",
                                        "show Banner", "alert Banner", "name Description"}));

    // The story's phase: the headline link is back, named by the story's title, no alert.
    showStory("QUAKE HITS THE COAST", "Tremors felt", false);
    EXPECT_EQ(children().at(5), line(Q::Link, "QUAKE HITS THE COAST"));
    EXPECT_EQ(std::vector<std::string>(announced.lines.begin() + 6, announced.lines.end()),
              (std::vector<std::string>{"added Headline", "show Headline", "hide Banner",
                                        "removed Banner", "name Description"}));
    // A headline that reads like the banner, but is a story's title: a link, no alert.
    showStory("BREAKING NEWS", "A story so titled", false);
    EXPECT_EQ(children().at(5), line(Q::Link, "BREAKING NEWS"));
    EXPECT_EQ(std::count(announced.lines.begin(), announced.lines.end(), "alert Banner"), 1);
}

TEST_F(BarAccessibility, APressIsAClickAtThePartsCentreGivenFromTheEventLoop) {
    showStory("HEADLINE", "Description");
    struct Case {
        const char* part;
        const char* down; // the click's press; its release is at the same place
    };
    const Case cases[] = {
        {"Close", "down 35 5 1 0"},
        {"Minimise", "down 20 5 1 0"},
        {"Settings", "down 33.5 22.5 1 0"},
        {"Visit the Vornic Website", "down 32.5 56 1 0"},
    };
    for (const Case& c : cases) {
        events.calls.clear();
        QAccessibleInterface* child = childNamed(QString::fromLatin1(c.part));
        ASSERT_NE(child, nullptr) << c.part;
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(events.calls.empty()) << c.part << ": not inside the caller";
        std::string up = c.down;
        up.replace(0, 4, "up");
        EXPECT_TRUE(waitUntil([&] { return events.calls.size() == 2; })) << c.part;
        EXPECT_EQ(events.calls, (std::vector<std::string>{c.down, up})) << c.part;
    }

    // A label: at its centre, wherever the text put it.
    events.calls.clear();
    QAccessibleInterface* headline = childNamed("HEADLINE");
    const Element& label = model[ElementId::Headline];
    headline->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return events.calls.size() == 2; }));
    std::ostringstream centre;
    centre << "down " << label.left + label.width / 2 << " " << label.top + label.height / 2
           << " 1 0";
    EXPECT_EQ(events.calls.front(), centre.str());
}

TEST_F(BarAccessibility, PressesWaitForTheHandlerGateAndForgetWhatHasGone) {
    QAccessibleInterface* close = childNamed("Close");
    QAccessibleInterface* collapse = childNamed("Collapse");
    {
        // A download waits: presses keep, in order, until it is over.
        const HandlerGate::Hold download;
        close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(events.calls.empty());
    }
    EXPECT_TRUE(waitUntil([&] { return events.calls.size() == 4; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 35 5 1 0", "up 35 5 1 0",
                                                      "down 5 5 1 0", "up 5 5 1 0"}));

    // Collapse pressed twice: by the second press the bar has collapsed, and the expand
    // button that now stands in its place is not pressed in its name.
    events.calls.clear();
    events.onMouseDown = [&] {
        model.setVisible(ElementId::CollapseButton, false);
        model.setVisible(ElementId::ExpandButton, true);
        bar.modelChanged();
    };
    collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return events.calls.size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 5 5 1 0", "up 5 5 1 0"}));
    EXPECT_TRUE(collapse->state().invisible);
    EXPECT_TRUE(collapse->rect().isEmpty());
    EXPECT_EQ(collapse->text(QAccessible::Name), "") << "a part not on show has no name";
}

} // namespace
} // namespace ticker
