"""What the X server shows of a window, read back for tests, and images made for them."""

import struct
import zlib

from Xlib import X, Xatom, error

from session import wait_for


def png(width, height, rgba):
    """A PNG of one colour, written without any imaging library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class Screen:
    """Reading back what the X server shows."""

    def __init__(self, server):
        self.server = server
        self.atom_icon = server.x.intern_atom("_NET_WM_ICON")

    def capture(self, window):
        """(width, height, BGRX bytes) of the window's contents, of the part on the screen if it is larger."""
        def taken():
            x, y, width, height = self.server.geometry(window)
            screen = self.server.root.get_geometry()
            left, top = max(0, -x), max(0, -y)
            width, height = min(width, screen.width - x) - left, min(height, screen.height - y) - top
            try:
                image = window.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
            except error.BadMatch:  # the window changed its size or place after it was measured
                return None
            return width, height, bytes(image.data)
        return wait_for(taken, "the window held still for a capture")

    def settled_capture(self, window, client=None):
        """A capture once two in a row agree with the program having handled its events in between, so
        that the first paint is complete. The program is asked through its own window, `client`, where
        `window` is another's, such as the frame a window manager draws around it. Where a test knows what
        the window is to show, it waits for that instead."""
        previous = [None]

        def settled():
            self.server.handled(client or window)
            current = self.capture(window)
            if current == previous[0]:
                return current
            previous[0] = current
            return None
        return wait_for(settled, "the window stopped changing")

    @staticmethod
    def file_list_text(capture):
        """How many pixels of text the save chooser's file list shows, right of its places and below its column
        headings: none while the list is empty."""
        width, height, data = capture
        count = 0
        for y in range(125, height - 60):
            row = data[y * width * 4:(y + 1) * width * 4]
            count += sum(1 for x in range(170 * 4, (width - 10) * 4, 4) if row[x] + row[x + 1] + row[x + 2] > 540)
        return count

    @staticmethod
    def pixel(capture, x, y):
        width, _, data = capture
        b, g, r = data[(y * width + x) * 4:(y * width + x) * 4 + 3]
        return (r, g, b)

    def icons(self, window):
        """[(width, height, first pixel as (r, g, b, a))] from _NET_WM_ICON, in the property's order."""
        prop = window.get_full_property(self.atom_icon, Xatom.CARDINAL)
        if prop is None:
            return []
        values = list(prop.value)
        found = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            argb = values[2]
            found.append((width, height, ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24)))
            values = values[2 + width * height:]
        return found
