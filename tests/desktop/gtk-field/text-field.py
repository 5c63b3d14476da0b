#!/usr/bin/python3
# A GTK 3 window with one text field for desktop tests, on whatever display GTK picks (GDK_BACKEND
# chooses). Argument: the field's text. Lines on stdout: "ready <pid>" once the window is mapped
# (not once it is active: a headless compositor without a keyboard activates no window). A line
# "quit" on stdin, or its end, closes the window.
# With --check it only says (exit status 0) whether GTK 3 can be loaded.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

if sys.argv[1:] == ["--check"]:
    sys.exit(0)

window = Gtk.Window(title="Prüffeld")
entry = Gtk.Entry(text=sys.argv[1] if len(sys.argv) > 1 else "")
entry.get_accessible().set_name("Textfeld")
window.add(entry)
window.set_default_size(360, 80)


def on_line(source, _condition):
    line = source.readline()
    if not line or line.split() == ["quit"]:
        Gtk.main_quit()
        return False
    return True


def on_mapped(_window, _event):
    if not getattr(window, "mapped", False):
        window.mapped = True
        print("ready %d" % os.getpid(), flush=True)
    return False


window.connect("map-event", on_mapped)
window.connect("destroy", Gtk.main_quit)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
window.show_all()
entry.grab_focus()
window.present()
Gtk.main()
