"""What the web view offers the attachment viewers and the recorder."""

import base64
import struct
import subprocess
import tempfile
import unittest
import zlib
from pathlib import Path

from harness import CEILING, ROOT, Sandbox, WebDriver, XWindow, wait_for

FIXTURES = Path(__file__).resolve().parent / "fixtures"
CANNOT_OPEN = "This file could not be opened. Download it instead."

TILES = [
    "vault-01-steel-blue", "vault-02-graphite", "vault-03-gold", "vault-04-emerald",
    "vault-05-ruby", "vault-06-violet", "vault-07-copper", "vault-08-white-silver",
    "vault-09-business-briefcase", "vault-10-medical-case", "vault-11-money-coin-safe",
    "vault-12-documents-folder", "vault-13-family-house-safe", "vault-14-letters-envelope-box",
]

DECODE_TILES = """
const done = arguments[arguments.length - 1];
Promise.all(arguments[0].map(async (key) => {
  const image = new Image();
  image.src = `/vault-tiles/${key}.webp`;
  await image.decode();
  return image.naturalWidth;
})).then(done, (error) => done(String(error)));
"""

SVG_FROM_BLOB = """
const done = arguments[arguments.length - 1];
const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" onload="window.svgRan = 1">'
  + '<script>window.svgRan = 2</script><rect width="20" height="10" fill="red"/></svg>';
const image = new Image();
image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
image.decode().then(
  () => setTimeout(() => done([image.naturalWidth, window.svgRan ?? null]), 300),
  (error) => done(String(error)));
"""

IMAGE_FROM_BLOB = """
const done = arguments[arguments.length - 1];
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const image = new Image();
image.src = URL.createObjectURL(new Blob([bytes], { type: arguments[1] }));
image.decode().then(() => done([image.naturalWidth, image.naturalHeight]), (error) => done(String(error)));
"""

# Starts the video as the media player does, by itself once it can play: the autoplay
# attribute alone waits for a buffering report that object URLs never get here.
PLAY_FROM_BLOB = """
const done = arguments[arguments.length - 1];
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const video = document.createElement('video');
video.autoplay = true;
video.src = URL.createObjectURL(new Blob([bytes], { type: arguments[1] }));
video.addEventListener('canplay', () => video.play().catch((error) => done(String(error))),
  { once: true });
video.addEventListener('error', () => done('error ' + (video.error && video.error.code)));
document.body.append(video);
const started = performance.now();
const check = () => {
  if (video.currentTime > 0.2) {
    video.remove();
    done('advancing');
  } else if (performance.now() - started > 20000) {
    done(JSON.stringify({ time: video.currentTime, paused: video.paused, ready: video.readyState }));
  } else setTimeout(check, 50);
};
check();
"""

# Runs after the bundled photo module: decodes the source from a blob, saves the edit and
# answers the saved file in base64.
SAVE_EDIT = """
const done = arguments[arguments.length - 1];
const [source, type, brightness, contrast, crop] = arguments;
const bytes = Uint8Array.from(atob(source), (c) => c.charCodeAt(0));
const image = new Image();
image.src = URL.createObjectURL(new Blob([bytes], { type }));
image.decode()
  .then(() => photo.saveEdit(image, { turns: 0, flip: false, brightness, contrast }, crop, type))
  .then((blob) => blob.arrayBuffer())
  .then((buffer) => {
    let text = '';
    for (const byte of new Uint8Array(buffer)) text += String.fromCharCode(byte);
    done(btoa(text));
  }, (error) => done('failed: ' + String(error)));
"""

# Stores a file (a fixture, cut short when asked) through the real encryption, opens the
# media player on it and reports how it fares: its message, or the time once it advanced.
PLAYER_ON = """
const done = arguments[arguments.length - 1];
const [data, name, type, keep] = arguments;
const player = window.attachments;
const bytes = player.fromBase64(data).slice(0, keep ?? undefined);
player.store(bytes).then((id) => player.openPlayer(id, name, type, bytes.length)).then((stage) => {
  const started = performance.now();
  const check = () => {
    const alert = stage.querySelector('[role=alert]');
    const media = stage.querySelector('video, audio');
    if (alert) done({ alert: alert.textContent });
    else if (media && media.currentTime > 0.3) {
      done({ advancing: true, muted: media.muted, volume: media.volume,
             audio: media.audioTracks ? media.audioTracks.length : null });
    } else if (performance.now() - started > 20000) {
      done({ stuck: media ? [media.currentTime, media.paused, media.readyState] : 'no player' });
    } else setTimeout(check, 50);
  };
  check();
}, (error) => done({ failed: String(error) }));
"""

# A file made in the page and stored, then saved as the item view's Download does; a
# spoiled one is also opened in the player.
SAVE_STORED = """
const done = arguments[arguments.length - 1];
const [size, spoil, name] = arguments;
const player = window.attachments;
player.store(player.pattern(size)).then(async (id) => {
  if (spoil) player.spoil(id, spoil);
  const saved = await player.save(id, name, 'video/mp4');
  if (!spoil) return done({ saved });
  const stage = await player.openPlayer(id, name, 'video/mp4', size);
  const started = performance.now();
  while (!stage.querySelector('[role=alert], video') && performance.now() - started < 20000) {
    await new Promise((wake) => setTimeout(wake, 50));
  }
  const alert = stage.querySelector('[role=alert]');
  done({ saved, alert: alert ? alert.textContent : null });
}).catch((error) => done({ failed: String(error) }));
"""

CAPTURE_ONLY = """
const done = arguments[arguments.length - 1];
navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then(
  (stream) => { stream.getTracks().forEach((track) => track.stop()); done('granted'); },
  (error) => done(error.name));
"""

CAPTURE_KINDS = """
const done = arguments[arguments.length - 1];
navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then((stream) => {
  const kinds = stream.getTracks().map((track) => track.kind).sort();
  stream.getTracks().forEach((track) => track.stop());
  done(kinds);
}, (error) => done(error.name));
"""


def page_module(path, name):
    """A web module bundled for the page, defining `name` when run before a script."""
    return subprocess.run(
        [str(ROOT / "node_modules/.bin/esbuild"), str(ROOT / path), "--bundle", "--format=iife",
         f"--global-name={name}", "--target=es2020", "--loader:.css=empty"],
        check=True, capture_output=True, text=True).stdout


def attachments_page():
    """Installs the page's attachment pieces as `window.attachments`."""
    return (page_module("tests/e2e/attachments_page.ts", "attachments")
            + "window.attachments = attachments;")


def read_png(data):
    """Width, height and RGBA rows of an 8-bit, non-interlaced RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and not interlace
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], None
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        previous = previous or bytearray(stride)
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[i] = (line[i] + near) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def read_jpeg(data):
    """Width, height and RGB pixels of a baseline JPEG, decoded by GStreamer."""
    at = 2
    while data[at + 1] not in (0xC0, 0xC1, 0xC2):
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    height, width = struct.unpack(">HH", data[at + 5:at + 9])
    with tempfile.NamedTemporaryFile(suffix=".jpg") as file:
        file.write(data)
        file.flush()
        raw = subprocess.run(
            ["gst-launch-1.0", "-q", "filesrc", f"location={file.name}", "!", "jpegdec", "!",
             "videoconvert", "!", "video/x-raw,format=RGB", "!", "fdsink"],
            check=True, capture_output=True, timeout=CEILING).stdout
    return width, height, [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def adjusted(value, brightness, contrast):
    """One channel through the CSS brightness() then contrast() formulas."""
    bright = min(255, value * brightness / 100)
    return max(0, min(255, (bright - 127.5) * contrast / 100 + 127.5))


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.driver = WebDriver(cls.sandbox)
        cls.driver.switch_to_page("tessalock://localhost/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.sandbox.close()

    def test_every_vault_picture_is_served_and_decodes(self):
        self.assertEqual(self.driver.async_script(DECODE_TILES, TILES), [192] * len(TILES))

    def test_an_svg_shown_as_an_image_runs_no_script(self):
        self.assertEqual(self.driver.async_script(SVG_FROM_BLOB), [20, None])

    def test_blob_images_decode_in_every_picture_format(self):
        for name, type_ in [("picture.png", "image/png"), ("picture.jpg", "image/jpeg"),
                            ("picture.webp", "image/webp"), ("picture.avif", "image/avif")]:
            with self.subTest(name):
                data = base64.b64encode((FIXTURES / name).read_bytes()).decode()
                self.assertEqual(self.driver.async_script(IMAGE_FROM_BLOB, data, type_), [24, 12])

    def test_a_saved_edit_has_its_pixels_adjusted_and_cropped(self):
        script = page_module("web/vault/attachments/photoRender.ts", "photo") + SAVE_EDIT
        source = base64.b64encode((FIXTURES / "picture.png").read_bytes()).decode()
        crop = {"x": 0.25, "y": 0, "w": 0.5, "h": 0.5}
        for brightness, contrast in [(150, 100), (100, 50), (150, 150), (60, 100)]:
            with self.subTest(brightness=brightness, contrast=contrast):
                saved = self.driver.async_script(script, source, "image/png", brightness,
                                                 contrast, crop)
                self.assertFalse(saved.startswith("failed"), saved)
                width, height, rows = read_png(base64.b64decode(saved))
                self.assertEqual((width, height), (12, 6))
                want = [adjusted(v, brightness, contrast) for v in (200, 100, 50)]
                for row in rows:
                    for pixel in row:
                        for got, expected in zip(pixel, want):
                            self.assertLessEqual(abs(got - expected), 1, (pixel, want))

    def test_a_saved_jpeg_edit_is_brighter_and_cropped(self):
        script = page_module("web/vault/attachments/photoRender.ts", "photo") + SAVE_EDIT
        source = base64.b64encode((FIXTURES / "picture.png").read_bytes()).decode()
        crop = {"x": 0, "y": 0.5, "w": 0.5, "h": 0.5}
        saved = self.driver.async_script(script, source, "image/jpeg", 150, 100, crop)
        self.assertFalse(saved.startswith("failed"), saved)
        width, height, pixels = read_jpeg(base64.b64decode(saved))
        self.assertEqual((width, height, len(pixels)), (12, 6, 72))
        want = [adjusted(v, 150, 100) for v in (200, 100, 50)]
        for pixel in pixels:
            for got, expected in zip(pixel, want):
                # A flat colour comes back from JPEG within a few steps.
                self.assertLessEqual(abs(got - expected), 4, (pixel, want))

    def test_a_webm_from_an_object_url_plays_once_started(self):
        data = base64.b64encode((FIXTURES / "clip.webm").read_bytes()).decode()
        self.assertEqual(self.driver.async_script(PLAY_FROM_BLOB, data, "video/webm"),
                         "advancing")

    def test_canvas_filters_are_missing(self):
        # The photo editor adjusts the pixels itself where this is false.
        self.assertFalse(self.driver.script(
            "return 'filter' in CanvasRenderingContext2D.prototype"))


def pattern(size):
    """The page's made-up file: byte i is (i * 7 + i // 2048) mod 256."""
    # Each block of 2048 starts where i * 7 is a multiple of 256: only the shift changes.
    block = bytes(j * 7 & 255 for j in range(2048))
    shifts = [bytes((b + k) & 255 for b in range(256)) for k in range(256)]
    whole = b"".join(block.translate(shifts[k & 255]) for k in range(size // 2048 + 1))
    return whole[:size]


class Playback(unittest.TestCase):
    """The media player and the file download, with the real encryption, in the app's page."""

    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.addClassCleanup(cls.sandbox.close)
        cls.driver = WebDriver(cls.sandbox)
        cls.addClassCleanup(cls.driver.close)
        cls.driver.switch_to_page("tessalock://localhost/")
        cls.driver.script(attachments_page())

    def open(self, name, type_, keep=None):
        data = base64.b64encode((FIXTURES / name).read_bytes()).decode()
        return self.driver.async_script(PLAYER_ON, data, name, type_, keep)

    def downloads(self):
        folder = self.sandbox.home / "Downloads"
        return sorted(path.name for path in folder.iterdir()) if folder.exists() else []

    # clip.mp4: 2 s of 64 x 48 H.264 (constrained baseline) with a mono AAC sine, its
    # index first (videotestsrc and audiotestsrc through x264enc, avenc_aac and mp4mux).
    def test_media_with_sound_plays_by_itself(self):
        # Xvfb has no sound output: the sound goes nowhere and the time runs all the same,
        # unmuted at full volume. Media with sound may only start without a click because
        # the shell allows autoplay on its views; the web view refuses play() otherwise.
        for type_ in ("video/mp4", "audio/mp4"):
            with self.subTest(type_):
                self.assertEqual(self.open("clip.mp4", type_),
                                 {"advancing": True, "muted": False, "volume": 1, "audio": 1})

    def test_a_file_cut_short_in_its_index_cannot_be_opened(self):
        # Cut after its index, an MP4 plays what it has.
        for keep in (200, 1000):
            with self.subTest(keep=keep):
                self.assertEqual(self.open("clip.mp4", "video/mp4", keep), {"alert": CANNOT_OPEN})

    def test_a_large_file_is_saved_byte_for_byte(self):
        size = 20 * 1024 * 1024 + 3
        answer = self.driver.async_script(SAVE_STORED, size, None, "large.bin")
        saved = self.sandbox.home / "Downloads" / "large.bin"
        self.assertEqual(answer, {"saved": str(saved)})
        self.assertTrue(saved.read_bytes() == pattern(size), "the saved file differs")

    def test_a_spoiled_file_gives_the_message_and_nothing_is_saved(self):
        for spoil, error in [("size", "File size does not match its record"),
                             ("chunk", "File chunk failed authentication")]:
            with self.subTest(spoil):
                name = f"spoiled-{spoil}.mp4"
                answer = self.driver.async_script(SAVE_STORED, 5 * 1024 * 1024, spoil, name)
                self.assertEqual(answer, {"saved": f"failed: {error}", "alert": CANNOT_OPEN})
                self.assertNotIn(name, self.downloads())


class Capture(unittest.TestCase):
    def test_without_devices_nothing_is_found(self):
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox)
            try:
                driver.switch_to_page("tessalock://localhost/")
                # Xvfb has no devices; the web view answers with this name, which the
                # recorder reads as "no device was found".
                self.assertEqual(driver.async_script(CAPTURE_ONLY), "OverconstrainedError")
                # The recorder, pressed by the user, says so.
                driver.script(attachments_page())
                for button, problem in [("Record video", "No camera or microphone was found."),
                                        ("Record audio", "No microphone was found.")]:
                    with self.subTest(button):
                        stage = driver.script("return window.attachments.openRecorder()")
                        found = driver.script(
                            "return [...arguments[0].querySelectorAll('button')]"
                            ".find((b) => b.textContent.trim() === arguments[1])", stage, button)
                        driver.command("POST", f"/element/{next(iter(found.values()))}/click", {})
                        wait_for(lambda: driver.script(
                            "return arguments[0].querySelector('[role=alert]')?.textContent",
                            stage) == problem, what=f"{problem!r} after {button}")
            finally:
                driver.close()



    def test_the_fake_devices_give_our_page_a_camera_and_a_microphone(self):
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox, args=["--mock-capture-devices"])
            try:
                driver.switch_to_page("tessalock://localhost/")
                # The web view holds capture requests back until its window has the focus.
                window = XWindow.find(sandbox, "main")
                sandbox.x("xdotool", "windowfocus", "--sync", window.id)
                self.assertEqual(driver.async_script(CAPTURE_KINDS), ["audio", "video"])
            finally:
                driver.close()


if __name__ == "__main__":
    unittest.main()
