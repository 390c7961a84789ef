"""The sign-in background in the real app: the scene draws frames while the
main window shows and stops while it is hidden."""

import os
import time
import unittest
from pathlib import Path

from app_pages import open_app
from harness import CEILING, XWindow, wait_for
from screen_capture import capture
from service_support import start_service

COUNT_FRAMES = """
if (!window.__frameCount) {
  window.__frameCount = { frames: 0 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => (window.__frameCount.frames++, request(callback));
}
return window.__frameCount.frames;
"""


class Background(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_service(cls)
        cls.app = open_app(cls, cls.service, cls.sandbox)
        cls.driver = cls.app.driver
        cls.window = XWindow.find(cls.sandbox, "main")

    def frames(self):
        return self.driver.script(COUNT_FRAMES)

    def frames_over(self, seconds):
        before = self.frames()
        time.sleep(seconds)
        return self.frames() - before

    def test_scene_draws_and_stops_while_hidden(self):
        script = self.driver.script
        self.app.wait_text("Create a vault")
        wait_for(lambda: script("return !!document.querySelector('canvas.signin-background')"),
                 what="the sign-in page with its scene canvas")
        self.frames()
        wait_for(lambda: self.frames() > 5, what="the scene to draw frames")
        self.assertIsNone(script("return document.querySelector('[data-testid=plain-background]')"))
        self.assertFalse(script("return document.hidden"))
        folder = os.environ.get("TESSALOCK_E2E_SHOTS")
        if folder:
            # What a newcomer sees first: the scene as it stays, from its first frames.
            Path(folder).mkdir(parents=True, exist_ok=True)
            picture = capture(self.sandbox.display.name, int(self.window.id, 0))
            (Path(folder) / "signin-scene.png").write_bytes(picture)

        self.window.close_request()
        wait_for(lambda: not self.window.mapped(), what="main to hide")
        wait_for(lambda: script("return document.hidden"), what="the page to be hidden")
        time.sleep(0.5)
        self.assertLessEqual(self.frames_over(3), 1)

        second = self.sandbox.run("again", timeout=CEILING)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(self.window.mapped, what="main to come back")
        wait_for(lambda: not script("return document.hidden"), what="the page to be shown")
        wait_for(lambda: self.frames_over(1) > 2, what="the scene to draw again")


if __name__ == "__main__":
    unittest.main()
