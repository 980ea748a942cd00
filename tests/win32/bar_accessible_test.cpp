// The Windows bar as screen readers see it through Active Accessibility: the client area's
// object, its children for the parts on show with their roles, names, descriptions, places and
// default actions, the WinEvents that announce changes, and presses.
#include "platform/handler_gate.h"
#include "platform/win32/win32_bar_window.h"
#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_text_measurer.h"
#include "tests/support/child_task.h"
#include "tests/support/recording_events.h"
#include "tests/win32/win32_test_support.h"
#include "window/bar_model.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

using test::pumpUntil;

constexpr std::int32_t kTwips = kTwipsPerPixel;

using PressEvents = test::RecordingPresses;

/// The parts by child id, for messages that read.
constexpr std::array<const char*, kBarPartCount> kPartNames = {
    "Collapse", "Expand",   "Minimise", "Close",       "Settings",
    "HomePage", "Headline", "Banner",   "Description",
};

std::string partNamed(LONG child) {
    return child == CHILDID_SELF ? "bar"
           : child >= 1 && child <= static_cast<LONG>(kBarPartCount)
               ? kPartNames[static_cast<std::size_t>(child - 1)]
               : "child " + std::to_string(child);
}

std::string roleName(LONG role) {
    switch (role) {
    case ROLE_SYSTEM_CLIENT:
        return "client";
    case ROLE_SYSTEM_PUSHBUTTON:
        return "button";
    case ROLE_SYSTEM_LINK:
        return "link";
    case ROLE_SYSTEM_ALERT:
        return "alert";
    default:
        return "role " + std::to_string(role);
    }
}

VARIANT childVariant(LONG child) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
    return v;
}

/// A string the object answered, as UTF-8; empty for none.
std::string taken(BSTR text) {
    std::string out = text ? programText(text) : std::string();
    ::SysFreeString(text);
    return out;
}

/// The bar's client area as a screen reader reads it: through the window's WM_GETOBJECT.
class Reader {
  public:
    explicit Reader(HWND hwnd) {
        ::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                     reinterpret_cast<void**>(&object_));
    }
    ~Reader() {
        if (object_) {
            object_->Release();
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    IAccessible* object() const { return object_; }

    /// The children as AccessibleChildren lists them: child ids.
    std::vector<LONG> children() const {
        LONG count = 0;
        object_->get_accChildCount(&count);
        std::vector<VARIANT> found(static_cast<std::size_t>(count) + 1);
        LONG obtained = 0;
        ::AccessibleChildren(object_, 0, count + 1, found.data(), &obtained);
        std::vector<LONG> ids;
        for (LONG i = 0; i < obtained; ++i) {
            ids.push_back(found[static_cast<std::size_t>(i)].vt == VT_I4
                              ? found[static_cast<std::size_t>(i)].lVal
                              : -1);
            ::VariantClear(&found[static_cast<std::size_t>(i)]);
        }
        return ids;
    }
    /// The children as "ROLE NAME", in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const LONG child : children()) {
            out.push_back(line(child));
        }
        return out;
    }
    std::string line(LONG child) const { return roleName(role(child)) + " " + name(child); }
    /// The child named `name`; 0 for none.
    LONG childNamed(const std::string& wanted) const {
        for (const LONG child : children()) {
            if (name(child) == wanted) {
                return child;
            }
        }
        return 0;
    }

    std::string name(LONG child) const {
        BSTR text = nullptr;
        object_->get_accName(childVariant(child), &text);
        return taken(text);
    }
    std::string description(LONG child) const {
        BSTR text = nullptr;
        object_->get_accDescription(childVariant(child), &text);
        return taken(text);
    }
    std::string value(LONG child) const {
        BSTR text = nullptr;
        object_->get_accValue(childVariant(child), &text);
        return taken(text);
    }
    std::string defaultAction(LONG child) const {
        BSTR text = nullptr;
        object_->get_accDefaultAction(childVariant(child), &text);
        return taken(text);
    }
    LONG role(LONG child) const {
        VARIANT role;
        ::VariantInit(&role);
        object_->get_accRole(childVariant(child), &role);
        return role.vt == VT_I4 ? role.lVal : -1;
    }
    LONG state(LONG child) const {
        VARIANT state;
        ::VariantInit(&state);
        object_->get_accState(childVariant(child), &state);
        return state.vt == VT_I4 ? state.lVal : -1;
    }
    RECT location(LONG child) const {
        LONG left = 0, top = 0, width = 0, height = 0;
        object_->accLocation(&left, &top, &width, &height, childVariant(child));
        return RECT{left, top, left + width, top + height};
    }
    /// The child at the screen point (x, y); -1 outside the bar.
    LONG childAt(LONG x, LONG y) const {
        VARIANT found;
        ::VariantInit(&found);
        object_->accHitTest(x, y, &found);
        return found.vt == VT_I4 ? found.lVal : -1;
    }
    HRESULT press(LONG child) const { return object_->accDoDefaultAction(childVariant(child)); }

  private:
    IAccessible* object_ = nullptr;
};

/// The WinEvents the bar sends about its client area, as "EVENT PART" lines ("show Banner",
/// "reorder bar"), as they reach this thread's message loop.
class AnnouncedEvents {
  public:
    explicit AnnouncedEvents(HWND bar) : bar_(bar) {
        instance = this;
        hook_ = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &AnnouncedEvents::handle,
                                  ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }
    ~AnnouncedEvents() {
        ::UnhookWinEvent(hook_);
        instance = nullptr;
    }
    AnnouncedEvents(const AnnouncedEvents&) = delete;
    AnnouncedEvents& operator=(const AnnouncedEvents&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    /// Runs the message loop until `count` lines have come.
    bool waitFor(std::size_t count) {
        return pumpUntil([&] { return lines.size() >= count; });
    }
    std::vector<std::string> lines;

  private:
    static void CALLBACK handle(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child,
                                DWORD, DWORD) {
        if (!instance || hwnd != instance->bar_ || object != OBJID_CLIENT) {
            return;
        }
        const char* name = nullptr;
        switch (event) {
        case EVENT_OBJECT_SHOW:
            name = "show";
            break;
        case EVENT_OBJECT_HIDE:
            name = "hide";
            break;
        case EVENT_OBJECT_NAMECHANGE:
            name = "name";
            break;
        case EVENT_OBJECT_VALUECHANGE:
            name = "value";
            break;
        case EVENT_OBJECT_REORDER:
            name = "reorder";
            break;
        case EVENT_SYSTEM_ALERT:
            name = "alert";
            break;
        default:
            return; // the window's own: focus, place and the like
        }
        instance->lines.push_back(std::string(name) + " " + partNamed(child));
    }

    static inline AnnouncedEvents* instance = nullptr;
    HWND bar_;
    HWINEVENTHOOK hook_ = nullptr;
};

/// A screen reader in a process of its own (the child task "read-bar", given the bar's window
/// handle): prints the bar's children as "ROLE NAME" lines, presses the one named "Close", and
/// prints what the press answered, "pressed HRESULT".
void readBarElsewhere(const std::string& window) {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const auto hwnd = reinterpret_cast<HWND>(std::strtoull(window.c_str(), nullptr, 10));
    {
        const Reader reader(hwnd);
        if (!reader.object()) {
            std::printf("no object\n");
        } else {
            for (const std::string& l : reader.lines()) {
                std::printf("%s\n", l.c_str());
            }
            std::printf("pressed %lx\n",
                        static_cast<unsigned long>(reader.press(reader.childNamed("Close"))));
        }
    }
    std::fflush(stdout);
    ::CoUninitialize();
}
const bool kReadBarRegistered = test::registerChildTask("read-bar", &readBarElsewhere);

/// Runs `read-bar` for `bar` in another process, this thread's message loop serving the bar
/// meanwhile (a screen reader's calls come through it), and gives what it printed.
std::string readInAnotherProcess(HWND bar) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        return "no pipe";
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = test::quotedArgument(std::string(self, length)) +
                              " --ticker-child=read-bar " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(bar));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::CloseHandle(writeEnd);
    std::string output;
    const auto drain = [&] {
        DWORD available = 0;
        char piece[4096];
        DWORD read = 0;
        while (
            ::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
            ::ReadFile(readEnd, piece, std::min<DWORD>(available, sizeof piece), &read, nullptr) &&
            read > 0) {
            output.append(piece, read);
        }
    };
    if (started) {
        ::CloseHandle(child.hThread);
        const bool ended = pumpUntil(
            [&] {
                drain();
                return ::WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0;
            },
            std::chrono::seconds(30));
        if (!ended) {
            ::TerminateProcess(child.hProcess, 1);
            output += "(did not end)";
        }
        drain();
        ::CloseHandle(child.hProcess);
    }
    ::CloseHandle(readEnd);
    // The child's standard output is in text mode: its lines end in CR LF.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    return started ? output : "not started";
}

std::string line(LONG role, const char* name) {
    return roleName(role) + " " + name;
}

class BarAccessible : public ::testing::Test {
  protected:
    BarAccessible() {
        bar->attach(model, events);
        // Hidden, but for the test that reads the parts' states: showing a window takes Wine
        // a while, and what screen readers read does not depend on it.
        bar->move(100 * kTwips, 500 * kTwips, 800 * kTwips, kBarInnerHeight * kTwips);
    }

    void SetUp() override {
        // The places are in pixels of 96 dots per inch, the screen's under Wine as it comes.
        if (displayScale() != 1.0) {
            GTEST_SKIP() << "the screen is not at 96 dots per inch";
        }
        ASSERT_NE(reader->object(), nullptr);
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
        bar->modelChanged();
    }

    /// The bar's client area's corner on the screen.
    POINT clientOrigin() const {
        POINT origin{0, 0};
        ::ClientToScreen(bar->hwnd(), &origin);
        return origin;
    }

    Win32TextMeasurer measurer;
    BarModel model{measurer};
    PressEvents events;
    std::unique_ptr<Win32BarWindow> bar = std::make_unique<Win32BarWindow>();
    std::unique_ptr<Reader> reader = std::make_unique<Reader>(bar->hwnd());
};

TEST_F(BarAccessible, TheClientsChildrenAreThePartsOnShowWithRolesNamesPlacesAndActions) {
    EXPECT_EQ(reader->state(CHILDID_SELF) & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE)
        << "the bar not yet shown";
    bar->show();
    EXPECT_EQ(reader->role(CHILDID_SELF), ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(reader->name(CHILDID_SELF), "Vornic Desktop Ticker");
    const std::vector<std::string> buttonsAndLogo = {
        line(ROLE_SYSTEM_PUSHBUTTON, "Collapse"),
        line(ROLE_SYSTEM_PUSHBUTTON, "Minimise"),
        line(ROLE_SYSTEM_PUSHBUTTON, "Close"),
        line(ROLE_SYSTEM_PUSHBUTTON, "Settings"),
        line(ROLE_SYSTEM_LINK, "Visit the Vornic Website"),
    };
    EXPECT_EQ(reader->lines(), buttonsAndLogo) << "before the first story: no empty labels";
    EXPECT_EQ(reader->value(CHILDID_SELF), "");

    // A story: decoded text as the labels show it ("&&" is one ampersand).
    showStory("MARKETS && RATES", "Rates held at 5% \xe2\x80\x94 again");
    std::vector<std::string> withStory = buttonsAndLogo;
    withStory.push_back(line(ROLE_SYSTEM_LINK, "MARKETS & RATES"));
    withStory.push_back(line(ROLE_SYSTEM_LINK, "Rates held at 5% \xe2\x80\x94 again"));
    EXPECT_EQ(reader->lines(), withStory);
    EXPECT_EQ(reader->value(CHILDID_SELF), "MARKETS & RATES\nRates held at 5% \xe2\x80\x94 again");
    LONG count = 0;
    reader->object()->get_accChildCount(&count);
    EXPECT_EQ(count, static_cast<LONG>(withStory.size()));

    for (const LONG child : reader->children()) {
        SCOPED_TRACE(reader->line(child));
        const bool link = reader->role(child) == ROLE_SYSTEM_LINK;
        EXPECT_EQ(reader->defaultAction(child), link ? "Jump" : "Press");
        EXPECT_EQ(reader->state(child), link ? STATE_SYSTEM_LINKED : 0);
        // Its place on the screen, where the bar's hit test finds it again.
        const RECT place = reader->location(child);
        ASSERT_FALSE(::IsRectEmpty(&place));
        EXPECT_EQ(reader->childAt((place.left + place.right) / 2, (place.top + place.bottom) / 2),
                  child);
        IDispatch* object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(reader->object()->get_accChild(childVariant(child), &object), S_FALSE)
            << "a simple element, known by its id";
        EXPECT_EQ(object, nullptr);
    }
    const LONG headline = reader->childNamed("MARKETS & RATES");
    EXPECT_EQ(reader->description(headline), "Click for Full Story");
    const LONG close = reader->childNamed("Close");
    EXPECT_EQ(reader->description(close), "") << "nothing beyond the name";
    const POINT origin = clientOrigin();
    const RECT place = reader->location(close);
    EXPECT_EQ(std::vector<LONG>({place.left, place.top, place.right, place.bottom}),
              std::vector<LONG>({origin.x + 30, origin.y, origin.x + 40, origin.y + 10}));
    // The bar's surface between the parts is the client itself; beyond the bar, nothing.
    EXPECT_EQ(reader->childAt(origin.x + 600, origin.y + 2), CHILDID_SELF);
    EXPECT_EQ(reader->childAt(origin.x - 5, origin.y - 5), -1);

    // Stepping through the children as a screen reader's object navigation does.
    VARIANT next;
    ::VariantInit(&next);
    reader->object()->accNavigate(NAVDIR_FIRSTCHILD, childVariant(CHILDID_SELF), &next);
    std::vector<std::string> stepped;
    while (next.vt == VT_I4) {
        stepped.push_back(reader->line(next.lVal));
        const LONG at = next.lVal;
        reader->object()->accNavigate(NAVDIR_NEXT, childVariant(at), &next);
    }
    EXPECT_EQ(stepped, withStory);
}

TEST_F(BarAccessible, HiddenPartsAreNotInTheTree) {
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
         {line(ROLE_SYSTEM_PUSHBUTTON, "Collapse")},
         {line(ROLE_SYSTEM_PUSHBUTTON, "Expand")}},
        {"a hidden description",
         [&] { model.setVisible(ElementId::Description, false); },
         {line(ROLE_SYSTEM_LINK, "Description")},
         {line(ROLE_SYSTEM_LINK, "HEADLINE")}},
        {"an emptied headline",
         [&] { model.setCaption(ElementId::Headline, ""); },
         {line(ROLE_SYSTEM_LINK, "HEADLINE"), line(ROLE_SYSTEM_LINK, "")},
         {line(ROLE_SYSTEM_PUSHBUTTON, "Settings")}},
    };
    for (const Case& c : cases) {
        c.change();
        bar->modelChanged();
        const std::vector<std::string> now = reader->lines();
        for (const std::string& a : c.absent) {
            EXPECT_EQ(std::count(now.begin(), now.end(), a), 0) << c.what << ": " << a;
        }
        for (const std::string& p : c.present) {
            EXPECT_EQ(std::count(now.begin(), now.end(), p), 1) << c.what << ": " << p;
        }
    }
    // A part not on show is no child: asked by its id, the object says so.
    BSTR name = nullptr;
    EXPECT_EQ(reader->object()->get_accName(childVariant(1), &name), E_INVALIDARG) << "Collapse";
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(reader->press(1), E_INVALIDARG);
}

TEST_F(BarAccessible, NamesFollowTheModelAndChangesAreAnnounced) {
    showStory("FIRST", "First story");
    AnnouncedEvents announced(bar->hwnd());
    ASSERT_TRUE(announced.hooked());

    // The next story: the same two links, renamed, and the bar's value.
    const LONG headline = reader->childNamed("FIRST");
    showStory("SECOND", "Second story");
    EXPECT_EQ(reader->name(headline), "SECOND") << "the same child, named afresh";
    ASSERT_TRUE(announced.waitFor(3));
    EXPECT_EQ(announced.lines,
              (std::vector<std::string>{"value bar", "name Headline", "name Description"}));

    // The wipe moves the covers many times a second: nothing to announce. Collapsed: one
    // button goes, another comes, and the client's children are new.
    model.setLeft(ElementId::HeadlineCover, 300);
    bar->modelChanged();
    model.setVisible(ElementId::CollapseButton, false);
    model.setVisible(ElementId::ExpandButton, true);
    bar->modelChanged();
    ASSERT_TRUE(announced.waitFor(6));
    EXPECT_EQ(std::vector<std::string>(announced.lines.begin() + 3, announced.lines.end()),
              (std::vector<std::string>{"hide Collapse", "show Expand", "reorder bar"}));
}

TEST_F(BarAccessible, TheBannerTakesTheHeadlinesPlaceAsAnAlert) {
    showStory("HARBOUR BRIDGE REOPENS", "Engineers finished early");
    AnnouncedEvents announced(bar->hwnd());

    showStory("BREAKING NEWS", "Quake hits the coast", true);
    const std::vector<std::string> now = reader->lines();
    ASSERT_EQ(now.size(), 7u);
    EXPECT_EQ(now[5], line(ROLE_SYSTEM_ALERT, "BREAKING NEWS"));
    EXPECT_EQ(now[6], line(ROLE_SYSTEM_LINK, "Quake hits the coast"));
    EXPECT_EQ(reader->childNamed("HARBOUR BRIDGE REOPENS"), 0);
    ASSERT_TRUE(announced.waitFor(6));
    EXPECT_EQ(announced.lines,
              (std::vector<std::string>{"value bar", "hide Headline", "show Banner", "alert Banner",
                                        "name Description", "reorder bar"}));

    // The story's phase: the headline link is back, named by the story's title, no alert.
    showStory("QUAKE HITS THE COAST", "Tremors felt", false);
    EXPECT_EQ(reader->lines().at(5), line(ROLE_SYSTEM_LINK, "QUAKE HITS THE COAST"));
    ASSERT_TRUE(announced.waitFor(11));
    EXPECT_EQ(std::vector<std::string>(announced.lines.begin() + 6, announced.lines.end()),
              (std::vector<std::string>{"value bar", "show Headline", "hide Banner",
                                        "name Description", "reorder bar"}));
    // A headline that reads like the banner, but is a story's title: a link, no alert.
    showStory("BREAKING NEWS", "A story so titled", false);
    EXPECT_EQ(reader->lines().at(5), line(ROLE_SYSTEM_LINK, "BREAKING NEWS"));
    ASSERT_TRUE(announced.waitFor(14));
    EXPECT_EQ(std::count(announced.lines.begin(), announced.lines.end(), "alert Banner"), 1);
}

TEST_F(BarAccessible, APressIsAClickAtThePartsCentreGivenFromTheEventLoop) {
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
        const LONG child = reader->childNamed(c.part);
        ASSERT_NE(child, 0) << c.part;
        EXPECT_EQ(reader->press(child), S_OK) << c.part;
        EXPECT_TRUE(events.calls.empty()) << c.part << ": not inside the caller";
        std::string up = c.down;
        up.replace(0, 4, "up");
        EXPECT_TRUE(pumpUntil([&] { return events.calls.size() == 2; })) << c.part;
        EXPECT_EQ(events.calls, (std::vector<std::string>{c.down, up})) << c.part;
    }

    // A label: at its centre, wherever the text put it.
    events.calls.clear();
    const Element& label = model[ElementId::Headline];
    reader->press(reader->childNamed("HEADLINE"));
    ASSERT_TRUE(pumpUntil([&] { return events.calls.size() == 2; }));
    std::ostringstream centre;
    centre << "down " << label.left + label.width / 2 << " " << label.top + label.height / 2
           << " 1 0";
    EXPECT_EQ(events.calls.front(), centre.str());
    EXPECT_EQ(reader->press(CHILDID_SELF), DISP_E_MEMBERNOTFOUND) << "the bar itself has none";
}

TEST_F(BarAccessible, PressesWaitForTheHandlerGateAndForgetWhatHasGone) {
    const LONG close = reader->childNamed("Close");
    const LONG collapse = reader->childNamed("Collapse");
    {
        // A download waits: presses keep, in order, until it is over. The yardstick's ticks
        // show the message loop turned meanwhile.
        const HandlerGate::Hold download;
        test::Yardstick yardstick(10);
        reader->press(close);
        reader->press(collapse);
        ASSERT_TRUE(yardstick.waitTicks(3));
        EXPECT_TRUE(events.calls.empty());
    }
    EXPECT_TRUE(pumpUntil([&] { return events.calls.size() == 4; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 35 5 1 0", "up 35 5 1 0",
                                                      "down 5 5 1 0", "up 5 5 1 0"}));

    // Collapse pressed twice: by the second press the bar has collapsed, and the expand
    // button that now stands in its place is not pressed in its name.
    events.calls.clear();
    events.onMouseDown = [&] {
        model.setVisible(ElementId::CollapseButton, false);
        model.setVisible(ElementId::ExpandButton, true);
        bar->modelChanged();
    };
    reader->press(collapse);
    reader->press(collapse);
    ASSERT_TRUE(pumpUntil([&] { return events.calls.size() >= 2; }));
    test::Yardstick yardstick(10);
    ASSERT_TRUE(yardstick.waitTicks(3));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 5 5 1 0", "up 5 5 1 0"}));
    EXPECT_EQ(reader->name(collapse), "") << "a part not on show has no name";
}

TEST_F(BarAccessible, AnObjectHeldAfterTheBarIsGoneAnswersAsGone) {
    showStory("HEADLINE", "Description");
    const LONG headline = reader->childNamed("HEADLINE");
    bar.reset();
    BSTR name = nullptr;
    EXPECT_EQ(reader->object()->get_accName(childVariant(headline), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(reader->press(headline), CO_E_OBJNOTCONNECTED);
    LONG count = -1;
    EXPECT_EQ(reader->object()->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(reader->children(), std::vector<LONG>{});
}

TEST_F(BarAccessible, AScreenReaderInAnotherProcessReadsTheBarAndPressesItsParts) {
    // Screen readers live in processes of their own: the object reaches them through COM.
    ASSERT_TRUE(kReadBarRegistered);
    showStory("HEADLINE", "Description");
    const std::string output = readInAnotherProcess(bar->hwnd());
    EXPECT_EQ(output, "button Collapse\nbutton Minimise\nbutton Close\nbutton Settings\n"
                      "link Visit the Vornic Website\nlink HEADLINE\nlink Description\n"
                      "pressed 0\n");
    EXPECT_TRUE(pumpUntil([&] { return events.calls.size() == 2; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"down 35 5 1 0", "up 35 5 1 0"}));
}

} // namespace
} // namespace ticker
