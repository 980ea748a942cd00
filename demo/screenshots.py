"""Makes the README's pictures of the ticker from the demo world.

Usage: python3 -m demo.screenshots BINARY OUTPUT_FOLDER

Runs the ticker (built for the demo servers) on a private virtual 1280 x 1024 screen and
saves, cropped to what matters:
  bar.png                  the bar showing the top story (1280 x 67)
  bar-collapsed.png        the bar collapsed to its logo, at the screen's bottom-left corner
  settings-dialog.png      the settings dialog, opened from the logo, with the bar's left end
  bar-breaking-news.png    breaking news: the banner (1280 x 67)
  bar-breaking-story.png   breaking news: the story in inverted colours (1280 x 67)
The pictures carry no time stamps, so a rerun changes a file only when its pixels change.
"""

import os
import sys

from demo.desktop import BAR_HEIGHT, BarWatcher, Desktop, wait_for

TITLE_PREFIX = "Vornic News: Top Story: "
COLLAPSED_WIDTH = 65
LOGO = (50, 20)            # a point on the settings logo, within the bar
COLLAPSE_BUTTON = (5, 5)   # the collapse button, and the expand button in its place
MARGIN = 16


def say(text):
    """Tells what was done."""
    print(f"screenshots: {text}", flush=True)


def make(binary, out):
    """Runs the ticker `binary` on a private desktop and saves the pictures in `out`."""
    os.makedirs(out, exist_ok=True)
    with Desktop() as d:
        d.start_ticker(binary)
        bar = d.wait_window()
        docked = (0, d.height - BAR_HEIGHT, d.width, BAR_HEIGHT)
        wait_for(lambda: d.geometry(bar) == docked, 10, what="the docked bar")
        bx, by, bw, bh = docked
        watcher = BarWatcher(d, docked)

        # At rest: the top story, once the first download is in and the wipe is over.
        wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), 20, what="the first download")
        watcher.settled = None
        shot = watcher.wait_settled(10, what="the first headline")
        if BarWatcher.breaking(shot):
            raise RuntimeError("the bar shows breaking news at its first headline")
        say(f"the bar at rest -> {shot.save(os.path.join(out, 'bar.png'))}")

        # Collapsed to its logo, and expanded again.
        d.click(bx + COLLAPSE_BUTTON[0], by + COLLAPSE_BUTTON[1])
        d.move_pointer_away()
        wait_for(lambda: d.geometry(bar)[2] == COLLAPSED_WIDTH, 10, what="the collapsed bar")
        corner = (0, by, 6 * COLLAPSED_WIDTH, bh)
        collapsed = d.wait_still(corner)
        say(f"the collapsed bar -> {collapsed.save(os.path.join(out, 'bar-collapsed.png'))}")
        d.click(bx + COLLAPSE_BUTTON[0], by + COLLAPSE_BUTTON[1])
        d.move_pointer_away()
        wait_for(lambda: d.geometry(bar)[2] == bw, 10, what="the expanded bar")

        # The settings dialog, opened from the logo. It opens in the middle of the screen;
        # it is moved down next to the bar's logo (as a user might drag it) so that one small
        # picture shows both.
        d.click(bx + LOGO[0], by + LOGO[1])
        d.move_pointer_away()
        dialog = d.wait_window(exclude={bar}, what="the settings dialog")
        _, _, dw, dh = wait_for(lambda: (lambda g: g if g[2] > 1 and g[3] > 1 else None)(
            d.geometry(dialog)), 10, what="the dialog's size")
        target = (MARGIN, by - dh - MARGIN)
        d.x(["xdotool", "windowmove", str(dialog), str(target[0]), str(target[1])])
        wait_for(lambda: d.geometry(dialog)[:2] == target, 10, what="the dialog in place")
        top = target[1] - MARGIN
        width = min(d.width, max(target[0] + dw + MARGIN, 480))
        picture = d.wait_still((0, top, width, d.height - top))
        say(f"the settings dialog -> {picture.save(os.path.join(out, 'settings-dialog.png'))}")
        d.close_window(dialog)
        wait_for(lambda: dialog not in d.windows(), 10, what="the dialog to close")

        # Breaking news, forced with the hidden key: the banner, then the story.
        watcher.settled = watcher.previous = None
        watcher.wait_settled(10)
        d.focus(bar)
        d.key("shift+ctrl+alt+F1")
        banner = wait_for(lambda: (lambda s: s if s and BarWatcher.breaking(s) else None)(
            watcher.poll()), 15, interval=0.05, what="breaking news")
        say(f"breaking news -> {banner.save(os.path.join(out, 'bar-breaking-news.png'))}")
        story = watcher.wait_settled(20, what="the breaking story")
        if not BarWatcher.breaking(story):
            raise RuntimeError("breaking news ended before its story was shown")
        say(f"the breaking story -> {story.save(os.path.join(out, 'bar-breaking-story.png'))}")

        d.close_window(bar)
        d.ticker.wait(10)


def main():
    """Makes the pictures as the command line says."""
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    make(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
