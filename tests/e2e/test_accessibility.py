"""The bar as a screen reader reads it: through the accessibility bus of a private desktop
(AT-SPI, at-spi2-core), with the bus's own Python client (pyatspi), as a screen reader would.
The bar's parts with their roles and names, the names following the rotation, the banner of
breaking news announced as it appears, and the parts pressed through the bus as a click
would press them.

pyatspi comes with the system's Python (Debian's python3-pyatspi): ctest runs this test with
that interpreter. Its client connects to one accessibility bus for the life of the process,
so the tests here share one desktop.
"""

import os
import unittest
import warnings

from demo.desktop import wait_for
from harness import (COLLAPSED_WIDTH, STORIES, TITLE_PREFIX, Desktop, docked)

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as missing:
    raise ImportError(f"this test reads the bar through pyatspi, which is missing ({missing}): "
                      "install python3-pyatspi (scripts/install-deps test) and run the test with "
                      "the system's python3, as ctest does") from missing

# pyatspi calls functions of its own library that the library has since renamed.
warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi\.")

TIMEOUT = 20  # seconds within which what the test waits for comes even on a busy machine
HOME_PAGE = "http://www.vornic.test/"  # the end-to-end build's home page
SETTINGS = "[Settings]\r\nTopStoryHold=2\r\nAltHeadlines=3\r\n"  # a quick rotation
BANNER = "BREAKING NEWS"
EVENTS = ("object:property-change:accessible-name", "object:state-changed:showing",
          "object:children-changed")


def shown(text):
    """A feed's text as the bar shows it: the character references the stories here use,
    decoded, and tags dropped."""
    for entity, character in (("&#38;", "&"), ("&#8217;", "\u2019")):
        text = text.replace(entity, character)
    for tag in ("<strong>", "</strong>"):
        text = text.replace(tag, "")
    return text.replace("<br />", " ")


def headline(story):
    """The headline of a story as the bar shows it: its title in capitals."""
    return story[0].upper()


def pump():
    """Lets the accessibility client take in what the bus has brought (events, and the
    changes they make to its copy of the tree)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def until(condition, timeout=TIMEOUT, what="condition"):
    """Waits, taking in the bus's events, until `condition()` gives something true."""
    def pumped():
        pump()
        return condition()
    return wait_for(pumped, timeout, interval=0.02, what=what)


def parts(frame):
    """The bar's children as (role, name), in order."""
    return [(child.getRoleName(), child.name) for child in frame]


def child(frame, role, name):
    """The bar's child of that role and name, or None."""
    return next((c for c in frame if (c.getRoleName(), c.name) == (role, name)), None)


class ScreenReader(unittest.TestCase):
    """The bar read and pressed through the accessibility bus."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(1280, 1024, environment={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        cls.desktop.__enter__()
        try:
            cls.desktop.start_accessibility_bus()
        except BaseException:
            cls.desktop.__exit__(None, None, None)
            raise
        # This process reads from the desktop's own buses (the ticker's environment leaves
        # these out).
        os.environ["AT_SPI_BUS_ADDRESS"] = cls.desktop.accessibility_bus
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.desktop.session_bus
        # Listening before a ticker starts: it learns of the listeners as it joins the bus.
        cls.events = []
        pyatspi.Registry.registerEventListener(cls.heard, *EVENTS)

    @classmethod
    def tearDownClass(cls):
        pyatspi.Registry.deregisterEventListener(cls.heard, *EVENTS)
        cls.desktop.__exit__(None, None, None)

    @classmethod
    def heard(cls, event):
        """Notes an event as (kind, role, name, detail1, source), its source's role and name
        as the event found them."""
        source = event.source
        cls.events.append((event.type, source.getRoleName() if source else None,
                           source.name if source else None, event.detail1, source))

    def start(self):
        """Starts the ticker with five stories; returns its window and the bar as the
        accessibility bus shows it, once the first story is on show there."""
        d = self.desktop
        d.feed.serve(STORIES)
        ticker = d.start_ticker(settings=SETTINGS)
        self.addCleanup(lambda: ticker.poll() is None and (ticker.kill(), ticker.wait()))
        bar = d.bar_window()
        wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                 what="the first download")

        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == ticker.pid:
                    return app
            return None
        app = until(application, what="the ticker on the accessibility bus")
        self.assertEqual(app.name, "vornic-ticker")
        self.assertEqual([(c.getRoleName(), c.name) for c in app],
                         [("frame", "Vornic Desktop Ticker")], "one window, the bar")
        frame = app[0]
        until(lambda: len(parts(frame)) == 7, what="the story's links")
        return bar, frame

    def events_since(self, start, kind, source=None):
        """The events of `kind` since index `start` (of `source` only, when given), as (role,
        name, detail1)."""
        return [e[1:4] for e in self.events[start:]
                if e[0] == kind and (source is None or e[4] == source)]

    def test_parts_names_that_follow_the_rotation_and_the_banner(self):
        d = self.desktop
        bar, frame = self.start()
        buttons = [("push button", "Collapse"), ("push button", "Minimise"),
                   ("push button", "Close"), ("push button", "Settings"),
                   ("link", "Visit the Vornic Website")]
        # The first story, or already the second: the rotation does not wait for the test.
        story = next(i for i, s in enumerate(STORIES) if child(frame, "link", headline(s)))
        self.assertEqual(parts(frame), buttons + [
            ("link", headline(STORIES[story])), ("link", shown(STORIES[story][2]))])
        self.assertIsNone(child(frame, "push button", "Expand"), "hidden: not in the tree")
        story_link = child(frame, "link", headline(STORIES[story]))
        self.assertEqual(story_link.description, "Click for Full Story")
        self.assertTrue(story_link.getState().contains(pyatspi.STATE_SHOWING))

        # The rotation: the same two links, renamed, and the bus told so.
        mark = len(self.events)
        following = STORIES[(story + 1) % len(STORIES)]  # the rotation's next
        until(lambda: ("link", headline(following), 0) in self.events_since(
            mark, "object:property-change:accessible-name"), what="the next headline's name")
        until(lambda: parts(frame) == buttons + [("link", headline(following)),
                                                 ("link", shown(following[2]))],
              what="the next story in the tree")

        # Breaking news (the hidden test key): the banner takes the headline's place as an
        # alert, and a screen reader hears of it as it appears.
        mark = len(self.events)
        d.focus(bar)
        d.key("shift+ctrl+alt+F1")
        until(lambda: ("alert", BANNER, 1) in self.events_since(
            mark, "object:state-changed:showing"), what="the banner announced")
        self.assertIn(("frame", "Vornic Desktop Ticker"),
                      [e[:2] for e in self.events_since(mark, "object:children-changed:add")])
        top = STORIES[0]
        until(lambda: parts(frame) == buttons + [("alert", BANNER), ("link", top[0])],
              what="the banner and the top story's title in the tree")
        banner = child(frame, "alert", BANNER)
        self.assertEqual(banner.queryAction().getName(0), "Press")

        # The story's phase: the headline link is back, and the alert has gone.
        until(lambda: parts(frame) == buttons + [("link", headline(top)),
                                                 ("link", shown(top[2]))],
              what="the top story after the banner")
        self.assertEqual([e[2] for e in self.events_since(
            mark, "object:state-changed:showing", banner)], [1, 0], "shown, then gone")

    def test_pressing_the_parts_through_the_bus_clicks_them(self):
        d = self.desktop
        bar, frame = self.start()
        workarea = docked(d.workarea)

        def press(role, name):
            part = until(lambda: child(frame, role, name), what=f"the {role} {name}")
            action = part.queryAction()
            self.assertEqual(action.getName(0), "Press")
            action.doAction(0)

        # Collapse and expand: the bar's width, and the buttons in the tree, as after clicks.
        press("push button", "Collapse")
        wait_for(lambda: d.geometry(bar) == workarea[:2] + (COLLAPSED_WIDTH, workarea[3]),
                 TIMEOUT, what="the collapsed bar")
        until(lambda: child(frame, "push button", "Expand")
              and not child(frame, "push button", "Collapse"), what="expand in collapse's place")
        press("push button", "Expand")
        wait_for(lambda: d.geometry(bar) == workarea, TIMEOUT, what="the expanded bar")

        # The name plate opens the home page; the story's link opens the story on show.
        press("link", "Visit the Vornic Website")
        wait_for(lambda: d.opened_links() == [HOME_PAGE], TIMEOUT, what="the home page")
        story = next((s for s in STORIES if child(frame, "link", headline(s))), None)
        self.assertIsNotNone(story, parts(frame))
        press("link", headline(story))
        until(lambda: len(d.opened_links()) == 2, what="the story in the browser")
        self.assertIn(d.opened_links()[1], [s[1] for s in STORIES])

        # The logo opens the settings dialog.
        press("push button", "Settings")
        dialog = d.wait_window(exclude=(bar,), timeout=TIMEOUT, what="the settings dialog")
        self.assertEqual(d.title(dialog), "Settings")

        # Close ends the ticker, as its button does.
        press("push button", "Close")
        self.assertEqual(d.ticker.wait(TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
