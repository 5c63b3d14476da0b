#!/usr/bin/python3
# A GTK 3 About dialog for desktop tests: a website link and the Credits, License and Close
# buttons. Lines on stdin: "focus link", "focus close", "quit". Lines on stdout: "ready <pid>" once
# the dialog is active, "focused <what>", "activated <what>" when a link or a button acts.
# With --check it only says (exit status 0) whether GTK 3 can be loaded.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

if sys.argv[1:] == ["--check"]:
    sys.exit(0)

dialog = Gtk.AboutDialog(program_name="Prüfdialog", version="1.0",
                         website="https://example.invalid/", website_label="Zur Webseite",
                         authors=["Quillmar"], license_type=Gtk.License.GPL_3_0)


def say(line):
    print(line, flush=True)


def widgets(root):
    yield root
    if isinstance(root, Gtk.Container):
        for child in root.get_children():
            yield from widgets(child)


def link_label():
    return next(w for w in widgets(dialog) if isinstance(w, Gtk.Label) and "example.invalid" in (w.get_label() or ""))


def close_button():
    return dialog.get_widget_for_response(Gtk.ResponseType.DELETE_EVENT)


def on_activate_link(_dialog, uri):
    say("activated link")
    return True


def on_response(_dialog, response):
    say("activated button %d" % int(response))


def on_line(source, _condition):
    line = source.readline()
    if not line:
        Gtk.main_quit()
        return False
    words = line.split()
    if words == ["quit"]:
        Gtk.main_quit()
        return False
    if words == ["focus", "link"]:
        label = link_label()
        label.grab_focus()
        # The focus moves from the label onto its one link, as the Tab key would.
        label.emit("move-cursor", Gtk.MovementStep.VISUAL_POSITIONS, 1, False)
        say("focused link")
    elif words == ["focus", "close"]:
        close_button().grab_focus()
        say("focused close")
    return True


def on_active(window, _param):
    if window.is_active() and not getattr(window, "announced", False):
        window.announced = True
        say("ready %d" % os.getpid())


dialog.connect("activate-link", on_activate_link)
dialog.connect("response", on_response)
dialog.connect("notify::is-active", on_active)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
dialog.show_all()
dialog.present()
Gtk.main()
