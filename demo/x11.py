"""The X libraries through ctypes: one binding of libX11 (and of XFixes, for the pointer's
picture) for what the command-line tools cannot do, or not quickly enough.

`Connection` is one open connection to an X server: the screen's pixels (quick enough to
poll many times a second), the stacking of the top-level windows, closing a window as a
window manager does, the pointer's picture, and the moment a window is mapped.
"""

import ctypes
import ctypes.util
import select
import time

_MAP_NOTIFY = 19
_CLIENT_MESSAGE = 33
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

_display = ctypes.c_void_p
_window = ctypes.c_ulong
_atom = ctypes.c_ulong


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", _window),
                ("message_type", _atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessage),
                ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", _atom), ("name", ctypes.c_char_p)]


# name: (result type, argument types)
_X11_FUNCTIONS = {
    "XOpenDisplay": (_display, [ctypes.c_char_p]),
    "XCloseDisplay": (ctypes.c_int, [_display]),
    "XDefaultRootWindow": (_window, [_display]),
    "XGetImage": (ctypes.POINTER(_XImage), [_display, _window, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_int]),
    "XDestroyImage": (ctypes.c_int, [ctypes.POINTER(_XImage)]),
    "XQueryTree": (ctypes.c_int, [_display, _window, ctypes.POINTER(_window),
                                  ctypes.POINTER(_window),
                                  ctypes.POINTER(ctypes.POINTER(_window)),
                                  ctypes.POINTER(ctypes.c_uint)]),
    "XFree": (ctypes.c_int, [ctypes.c_void_p]),
    "XInternAtom": (_atom, [_display, ctypes.c_char_p, ctypes.c_int]),
    "XSendEvent": (ctypes.c_int, [_display, _window, ctypes.c_int, ctypes.c_long,
                                  ctypes.POINTER(_XEvent)]),
    "XFlush": (ctypes.c_int, [_display]),
    "XSelectInput": (ctypes.c_int, [_display, _window, ctypes.c_long]),
    "XPending": (ctypes.c_int, [_display]),
    "XNextEvent": (ctypes.c_int, [_display, ctypes.POINTER(_XEvent)]),
    "XConnectionNumber": (ctypes.c_int, [_display]),
}
_XFIXES_FUNCTIONS = {
    "XFixesGetCursorImage": (ctypes.POINTER(_XFixesCursorImage), [_display]),
}
_libraries = {}


def _library(name, functions, purpose):
    """The shared library `name` (as ctypes.util.find_library names it), its `functions`
    declared; loaded once. Where it is missing, the error names the `purpose` of
    scripts/install-deps that installs it."""
    if name not in _libraries:
        path = ctypes.util.find_library(name)
        if not path:
            raise RuntimeError(f"lib{name} not found (scripts/install-deps {purpose})")
        library = ctypes.CDLL(path)
        for function, (result, arguments) in functions.items():
            getattr(library, function).restype = result
            getattr(library, function).argtypes = arguments
        _libraries[name] = library
    return _libraries[name]


class Connection:
    """One open connection to the X server of `display_name` (":N"). For one thread."""

    def __init__(self, display_name):
        self._x = _library("X11", _X11_FUNCTIONS, "run")
        self._dpy = self._x.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open display {display_name}")
        self._root = self._x.XDefaultRootWindow(self._dpy)

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def pixels(self, x, y, w, h):
        """The screen's pixels in a rectangle as RGB bytes, row by row (24-bit screens)."""
        image = self._x.XGetImage(self._dpy, self._root, x, y, w, h, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError(f"unexpected {img.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(img.data, img.bytes_per_line * h)
            rows = []
            for row in range(h):
                line = raw[row * img.bytes_per_line: row * img.bytes_per_line + w * 4]
                rgb = bytearray(w * 3)  # the pixels are B, G, R, pad in memory
                rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
                rows.append(bytes(rgb))
            return b"".join(rows)
        finally:
            self._x.XDestroyImage(image)

    def stacking(self):
        """The root window's children, bottom to top."""
        root, parent = _window(), _window()
        children, count = ctypes.POINTER(_window)(), ctypes.c_uint()
        if not self._x.XQueryTree(self._dpy, self._root, ctypes.byref(root),
                                  ctypes.byref(parent), ctypes.byref(children),
                                  ctypes.byref(count)):
            raise RuntimeError("XQueryTree failed")
        try:
            return [children[i] for i in range(count.value)]
        finally:
            if children:
                self._x.XFree(children)

    def send_wm_delete(self, window):
        """Asks `window` to close as a window manager does (WM_DELETE_WINDOW)."""
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._x.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self._x.XInternAtom(self._dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        self._x.XSendEvent(self._dpy, window, 0, 0, ctypes.byref(event))
        self._x.XFlush(self._dpy)

    def cursor_image(self):
        """The pointer's picture as the X server shows it now (XFixes): (width, height, hot
        x, hot y, premultiplied ARGB pixels as a tuple of ints)."""
        xfixes = _library("Xfixes", _XFIXES_FUNCTIONS, "test")
        image = xfixes.XFixesGetCursorImage(self._dpy)
        if not image:
            raise RuntimeError("no cursor image")
        try:
            c = image.contents
            pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height))
            return (c.width, c.height, c.xhot, c.yhot, pixels)
        finally:
            self._x.XFree(image)

    def watch_maps(self):
        """From now on, notes each top-level window mapped, for `wait_map()`."""
        self._x.XSelectInput(self._dpy, self._root, _SUBSTRUCTURE_NOTIFY_MASK)
        self._x.XFlush(self._dpy)

    def forget_events(self):
        """Drops the events noted so far."""
        event = _XEvent()
        while self._x.XPending(self._dpy):
            self._x.XNextEvent(self._dpy, ctypes.byref(event))

    def wait_map(self, timeout):
        """The time.monotonic() at which the next top-level window is seen mapped (after
        `watch_maps()`); raises TimeoutError after `timeout` seconds."""
        event = _XEvent()
        fd = self._x.XConnectionNumber(self._dpy)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(event))
                if event.type == _MAP_NOTIFY:
                    return time.monotonic()
            select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        raise TimeoutError("no window was mapped")
