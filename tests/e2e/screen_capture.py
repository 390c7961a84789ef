"""Pictures of a window as the X server shows it, as PNG, read with Xlib
through ctypes (WebKitWebDriver's own screenshots can stall while the shell's
main thread is busy)."""

import ctypes
import struct
import zlib

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def capture(display_name, window, x=0, y=0, width=None, height=None):
    """A PNG of a rectangle of `window` (an X window id), in window coordinates."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open " + display_name)
    try:
        if width is None or height is None:
            root, gx, gy = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
            w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            xlib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(gx),
                              ctypes.byref(gy), ctypes.byref(w), ctypes.byref(h),
                              ctypes.byref(border), ctypes.byref(depth))
            width, height = w.value - x, h.value - y
        image = xlib.XGetImage(display, window, x, y, width, height, ALL_PLANES, ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        info = image.contents
        raw = ctypes.string_at(info.data, info.bytes_per_line * info.height)
        rows = []
        for row in range(info.height):
            line = raw[row * info.bytes_per_line:row * info.bytes_per_line + info.width * 4]
            # 32-bit pixels in BGRX order on little-endian servers.
            rgb = bytearray(info.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(b"\0" + bytes(rgb))
        return png(info.width, info.height, b"".join(rows))
    finally:
        xlib.XCloseDisplay(display)


def png(width, height, scanlines):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(scanlines, 6)) + chunk(b"IEND", b""))
