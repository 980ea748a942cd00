"""Makes the README's pictures of the ticker from the demo world.

Usage: python3 -m demo.screenshots BINARY OUTPUT_FOLDER [--wine-prefix PREFIX]

Runs the ticker (built for the demo servers) on a private virtual 1280 x 1024 screen and
saves, cropped to what matters:
  bar.png                  the bar showing the top story (1280 x 67)
  bar-collapsed.png        the bar collapsed to its logo, at the screen's bottom-left corner
  settings-dialog.png      the settings dialog, opened from the logo, with the bar's left end
  bar-breaking-news.png    breaking news: the banner (1280 x 67)
  bar-breaking-story.png   breaking news: the story in inverted colours (1280 x 67)
With --wine-prefix, BINARY is the Windows build, run under Wine in PREFIX (made when it is
not there), and the pictures are named windows-bar.png, windows-bar-collapsed.png and so on.
The pictures carry no time stamps, so a rerun changes a file only when its pixels change.
"""

import argparse
import os

from demo.desktop import BAR_HEIGHT, BarWatcher, Desktop, wait_for
from demo.wine import WineDesktop

TITLE_PREFIX = "Vornic News: Top Story: "
COLLAPSED_WIDTH = 65
LOGO = (50, 20)            # a point on the settings logo, within the bar
COLLAPSE_BUTTON = (5, 5)   # the collapse button, and the expand button in its place
MARGIN = 16


def say(text):
    """Tells what was done."""
    print(f"screenshots: {text}", flush=True)


def make(binary, out, wine_prefix=None):
    """Runs the ticker `binary` on a private desktop and saves the pictures in `out`; with
    `wine_prefix`, the Windows build under Wine in that prefix."""
    os.makedirs(out, exist_ok=True)
    desktop = WineDesktop(wine_prefix) if wine_prefix else Desktop()
    prefix = "windows-" if wine_prefix else ""

    def name(picture):
        return os.path.join(out, prefix + picture)

    with desktop as d:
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
        say(f"the bar at rest -> {shot.save(name('bar.png'))}")

        # Collapsed to its logo, and expanded again.
        d.click(bx + COLLAPSE_BUTTON[0], by + COLLAPSE_BUTTON[1])
        d.move_pointer_away()
        wait_for(lambda: d.geometry(bar)[2] == COLLAPSED_WIDTH, 10, what="the collapsed bar")
        corner = (0, by, 6 * COLLAPSED_WIDTH, bh)
        collapsed = d.wait_still(corner)
        say(f"the collapsed bar -> {collapsed.save(name('bar-collapsed.png'))}")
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
        say(f"the settings dialog -> {picture.save(name('settings-dialog.png'))}")
        d.close_window(dialog)
        wait_for(lambda: dialog not in d.windows(), 10, what="the dialog to close")

        # Breaking news, forced with the hidden key: the banner, then the story.
        watcher.settled = watcher.previous = None
        watcher.wait_settled(10)
        d.focus(bar)
        d.key("shift+ctrl+alt+F1")
        banner = wait_for(lambda: (lambda s: s if s and BarWatcher.breaking(s) else None)(
            watcher.poll()), 15, interval=0.05, what="breaking news")
        say(f"breaking news -> {banner.save(name('bar-breaking-news.png'))}")
        story = watcher.wait_settled(20, what="the breaking story")
        if not BarWatcher.breaking(story):
            raise RuntimeError("breaking news ended before its story was shown")
        say(f"the breaking story -> {story.save(name('bar-breaking-story.png'))}")

        d.close_window(bar)
        d.ticker.wait(10)


def main():
    """Makes the pictures as the command line says."""
    parser = argparse.ArgumentParser(description="Makes the README's pictures of the ticker.")
    parser.add_argument("binary", help="the ticker built for the demo servers")
    parser.add_argument("out", help="the folder the pictures go to")
    parser.add_argument("--wine-prefix", help="run the Windows build under Wine in this prefix")
    args = parser.parse_args()
    make(os.path.abspath(args.binary), os.path.abspath(args.out),
         os.path.abspath(args.wine_prefix) if args.wine_prefix else None)


if __name__ == "__main__":
    main()
