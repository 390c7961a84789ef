"""What the web view offers the attachment viewers and the recorder."""

import unittest

from harness import Sandbox, WebDriver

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

CAPTURE_ONLY = """
const done = arguments[arguments.length - 1];
navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then(
  (stream) => { stream.getTracks().forEach((track) => track.stop()); done('granted'); },
  (error) => done(error.name));
"""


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

    def test_canvas_filters_are_missing(self):
        # The photo editor adjusts the pixels itself where this is false.
        self.assertFalse(self.driver.script(
            "return 'filter' in CanvasRenderingContext2D.prototype"))


class Capture(unittest.TestCase):
    def test_without_devices_nothing_is_found(self):
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox)
            try:
                driver.switch_to_page("tessalock://localhost/")
                # Xvfb has no devices; the web view answers with this name, which the
                # recorder reads as "no device was found".
                self.assertEqual(driver.async_script(CAPTURE_ONLY), "OverconstrainedError")
            finally:
                driver.close()


if __name__ == "__main__":
    unittest.main()
