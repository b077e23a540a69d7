#!/usr/bin/python3
"""Another program's window, and a person typing: the window an end-to-end test's user works in.

    typist.py [--type] [--at X,Y]

It opens a window titled "Editor" (at X,Y on the screen, where a window manager keeps it: a person put it
there) and prints "window ID". It notes the time of every key and click it gets in
_NET_WM_USER_TIME, as applications do for their window manager, and prints "key" for each key it gets. With
--type it also types a shell command line and Return, again and again, through XTEST into whatever window has
the keyboard, a key at a time as a person does, printing "typed N" once the server has taken the N-th key.
It runs until it is killed.
"""

import os
import sys
import time

from Xlib import X, XK, Xatom, display
from Xlib.ext import xtest

# About a person's pace; what matters is that the keys keep coming.
KEY_INTERVAL = 0.06
LINE = ["l", "s", "space", "minus", "l", "space", "Return"]


def main():
    typing = "--type" in sys.argv[1:]
    at = sys.argv[sys.argv.index("--at") + 1] if "--at" in sys.argv[1:] else None
    left, top = (int(n) for n in at.split(",")) if at else (100, 100)
    x = display.Display()
    screen = x.screen()
    window = screen.root.create_window(
        left, top, 320, 200, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=screen.white_pixel,
        event_mask=X.KeyPressMask | X.ButtonPressMask | X.StructureNotifyMask)
    if at:
        # USPosition and USSize.
        window.set_wm_normal_hints(flags=1 | 2, x=left, y=top, width=320, height=200)
    window.set_wm_name("Editor")
    window.change_property(x.intern_atom("_NET_WM_NAME"), x.intern_atom("UTF8_STRING"), 8, b"Editor")
    window.change_property(x.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
    window.set_wm_hints(flags=1, input=1)
    window.map()
    x.sync()
    print(f"window {window.id}", flush=True)
    user_time = x.intern_atom("_NET_WM_USER_TIME")
    codes = [x.keysym_to_keycode(XK.string_to_keysym(name)) for name in LINE]
    typed = 0
    while True:
        while x.pending_events():
            event = x.next_event()
            if event.type in (X.KeyPress, X.ButtonPress):
                window.change_property(user_time, Xatom.CARDINAL, 32, [event.time])
            if event.type == X.KeyPress:
                print("key", flush=True)
        if typing:
            code = codes[typed % len(codes)]
            xtest.fake_input(x, X.KeyPress, code)
            xtest.fake_input(x, X.KeyRelease, code)
            x.sync()
            typed += 1
            print(f"typed {typed}", flush=True)
        time.sleep(KEY_INTERVAL)


if __name__ == "__main__":
    main()
