"""Reads and clicks a tray item's exported menu (com.canonical.dbusmenu).
Usage: tray_client.py BUS_NAME MENU_PATH list | click LABEL
Needs Debian's python3-gi (run it with /usr/bin/python3)."""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def layout(bus, name, path):
    reply = bus.call_sync(name, path, "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    _, (_, _, children) = reply.unpack()
    return [(child[0], child[1].get("label", "")) for child in children]


def main():
    name, path, action = sys.argv[1:4]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = layout(bus, name, path)
    if action == "list":
        print(json.dumps([label for _, label in items]))
        return
    label = sys.argv[4]
    item = next(item_id for item_id, text in items if text == label)
    try:
        bus.call_sync(name, path, "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("i", 0), 0)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error as error:
        # An entry that ends the application ("Quit") may take the item off
        # the bus before the answer goes out: the click was delivered.
        gone = (Gio.DBusError.NO_REPLY, Gio.DBusError.SERVICE_UNKNOWN,
                Gio.DBusError.NAME_HAS_NO_OWNER, Gio.DBusError.DISCONNECTED)
        if not any(error.matches(Gio.DBusError.quark(), code) for code in gone):
            raise


main()
