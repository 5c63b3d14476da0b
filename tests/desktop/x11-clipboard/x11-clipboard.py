#!/usr/bin/python3
# Owns the X11 CLIPBOARD with the text given as the argument (GTK 3 on X11, Debian's python3-gi),
# for desktop tests that need the clipboard set from outside the focused program. Says "ready"
# once the text is offered; gives it up and ends when its standard input closes.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

if not Gtk.init_check(sys.argv)[0]:
    print("no X display", file=sys.stderr)
    sys.exit(1)
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(sys.argv[1], -1)
print("ready", flush=True)


def on_input(source, _condition):
    if not source.readline():
        Gtk.main_quit()
        return False
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
Gtk.main()
