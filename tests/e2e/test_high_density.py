"""The bar on a screen of two device pixels to the logical pixel (QT_SCALE_FACTOR=2 on a
2560 x 1440 screen): laid out in logical pixels, twice as large on the screen, with the
pictures and the pointer drawn at twice the size, pixel for pixel, not the ordinary ones
enlarged."""

import unittest

from demo.desktop import BAR_HEIGHT, wait_for
from harness import (BAR_COLOUR, COLLAPSE_BUTTON, COLLAPSED_WIDTH, DESCRIPTION_COLOUR,
                     HEADLINE_BAND, LOGO, LOGO_COLUMN, LOGO_ROWS, NAMEPLATE, STORIES,
                     TITLE_PREFIX, Desktop, hand_pointer, logo_with_buttons, nameplate)

SCALE = 2
TIMEOUT = 15  # seconds within which what the test waits for comes even on a busy machine


def enlarged(picture_pixels, width):
    """RGB rows of `width` pixels each, every pixel made a square of four: the ordinary
    picture as a view that scaled it would show it at best."""
    stride = width * 3
    rows = []
    for at in range(0, len(picture_pixels), stride):
        row = picture_pixels[at:at + stride]
        wide = b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3))
        rows += [wide, wide]
    return b"".join(rows)


def first_difference(got, expected, width):
    """(x, y) of the first pixel where two RGB regions `width` pixels wide differ, or None."""
    for i in range(0, min(len(got), len(expected)), 3):
        if got[i:i + 3] != expected[i:i + 3]:
            return (i // 3 % width, i // 3 // width)
    return None if len(got) == len(expected) else (0, min(len(got), len(expected)) // 3 // width)


class DoubleDensity(unittest.TestCase):
    """The bar at QT_SCALE_FACTOR=2."""

    def assert_pixels(self, got, expected, width, what):
        """Fails naming the first pixel at which the region `got` differs from `expected`."""
        at = first_difference(got, expected, width)
        self.assertIsNone(at, f"{what}: the first pixel that differs is at {at}")

    def test_pictures_pointer_and_layout_at_twice_the_size(self):
        with Desktop(2560, 1440, environment={"QT_SCALE_FACTOR": str(SCALE)}) as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window()
            # The bar's 67 logical rows are 134 on the screen, on its bottom edge.
            docked = (0, d.height - BAR_HEIGHT * SCALE, d.width, BAR_HEIGHT * SCALE)
            wait_for(lambda: d.geometry(bar) == docked, TIMEOUT, what="the docked bar")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            x, y, w, h = docked
            d.move_pointer_away()
            shot = d.wait_still(docked)
            d.screenshot("double-density-screen.png")
            d.screenshot("double-density-bar-left.png", region=(x, y, 640, h))

            # The logo column, the buttons over it and the name plate under it: the pictures
            # drawn at twice the size, each of their pixels one of the screen's.
            column = (0, 0, LOGO_COLUMN * SCALE, LOGO_ROWS * SCALE)
            plate = tuple(v * SCALE for v in NAMEPLATE)
            self.assert_pixels(shot.region(*column), logo_with_buttons(scale=SCALE), column[2],
                               "the logo and the buttons")
            self.assert_pixels(shot.region(*plate), nameplate(SCALE), plate[2], "the name plate")
            # What a view that enlarged the ordinary pictures would show is not what is there.
            ordinary = enlarged(logo_with_buttons(), LOGO_COLUMN)
            self.assertIsNotNone(first_difference(shot.region(*column), ordinary, column[2]),
                                 "the ordinary logo enlarged")

            # The bands keep their logical rows: the headline band's 46 above the
            # description band's, at the bar's right end.
            for rows, colour in (((0, HEADLINE_BAND * SCALE), BAR_COLOUR),
                                 ((HEADLINE_BAND * SCALE, h), DESCRIPTION_COLOUR)):
                with self.subTest(band=colour):
                    self.assertEqual(shot.colours(w - 8, rows[0], 8, rows[1] - rows[0]),
                                     {colour})

            # The hand over the logo: 64 x 64, its hot spot on the fingertip, (10, 0).
            hand = hand_pointer(SCALE)
            d.x(["xdotool", "mousemove", str(x + LOGO[0] * SCALE), str(y + LOGO[1] * SCALE)])
            wait_for(lambda: d.pointer_image() == hand, TIMEOUT, interval=0.1,
                     what="the large hand over the logo")

            # A click on the collapse button's logical place collapses the bar to its
            # logo column, 130 pixels wide here, with the large expand button.
            d.click(x + COLLAPSE_BUTTON[0] * SCALE, y + COLLAPSE_BUTTON[1] * SCALE)
            d.move_pointer_away()
            collapsed = (x, y, COLLAPSED_WIDTH * SCALE, h)
            wait_for(lambda: d.geometry(bar) == collapsed, TIMEOUT, what="the collapsed bar")
            shot = d.wait_still(collapsed)
            d.screenshot("double-density-collapsed.png", region=(x, y, 320, h))
            self.assert_pixels(shot.region(*column), logo_with_buttons("expand", SCALE),
                               column[2], "the logo and the buttons of the collapsed bar")


if __name__ == "__main__":
    unittest.main()
