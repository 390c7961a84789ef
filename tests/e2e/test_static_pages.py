"""The download page and the two static pages in the real app."""

import unittest

from app_pages import open_app
from harness import wait_for
from service_support import start_service

ENTRIES = """
return [...document.querySelectorAll('.download-entry')].map((entry) => [
  entry.querySelector('h2').textContent,
  entry.textContent.includes('Coming soon.'),
  entry.querySelector('a')?.getAttribute('target') ?? null,
]);
"""

# Loads the page's style sheet and icon once more with a listener for policy
# violations, and checks that the page holds nothing inline that the policy
# would refuse.
RELOAD_UNDER_POLICY = """
const done = arguments[arguments.length - 1];
const violations = [];
document.addEventListener('securitypolicyviolation', (event) =>
  violations.push(event.violatedDirective + ' ' + event.blockedURI));
const inline = document.querySelectorAll('script:not([src]), style, [style]').length;
const link = document.querySelector('link[rel=stylesheet]').cloneNode();
const image = new Image();
const loaded = (element) => new Promise((resolve) => {
  element.onload = () => resolve('loaded');
  element.onerror = () => resolve('failed');
});
const both = Promise.all([loaded(link), loaded(image)]);
document.head.append(link);
image.src = '/icon.svg?again';
both.then((results) => setTimeout(() => done({ results, violations, inline }), 200));
"""

STYLE = """
const style = getComputedStyle(document.body);
const sheet = [...document.styleSheets].find((s) => s.href?.endsWith('/privacy.css'));
return {
  sheetRules: sheet ? sheet.cssRules.length : 0,
  background: style.backgroundColor,
  fontSize: style.fontSize,
  mainWidth: getComputedStyle(document.querySelector('main')).maxWidth,
  icon: document.querySelector('.brand img').naturalWidth,
};
"""


class StaticPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_service(cls)
        cls.app = open_app(cls, cls.service, cls.sandbox)

    def test_download_page_without_a_manifest(self):
        app = self.app
        app.wait_text("Create a vault")
        app.navigate("/download")
        app.wait_text("Get Tessalock")
        # The manifest is asked for and missing; the rows stay as they were.
        wait_for(lambda: len(app.script(ENTRIES)) == 7, what="the seven targets")
        self.assertEqual(app.script(ENTRIES), [
            ["Chrome, Edge and Brave", False, "_blank"],
            ["Firefox", False, "_blank"],
            ["Windows 10 and 11", True, None],
            ["Mac (Apple silicon and Intel)", True, None],
            ["Linux", True, None],
            ["Android", True, None],
            ["iPhone and iPad", True, None],
        ])
        app.shoot("download")

    def test_static_pages_load_with_their_style_sheet(self):
        app = self.app
        for path, title in [("/privacy.html", "Privacy policy · Tessalock"),
                            ("/delete-account.html", "Delete your account · Tessalock")]:
            with self.subTest(path=path):
                app.driver.command("POST", "/url", {"url": f"tessalock://localhost{path}"})
                wait_for(lambda: app.script("return document.readyState") == "complete"
                         and app.path() == path, what=f"{path} to load")
                self.assertEqual(app.script("return document.title"), title)
                style = app.script(STYLE)
                self.assertGreater(style["sheetRules"], 0)
                self.assertEqual(style["fontSize"], "16px")
                self.assertEqual(style["mainWidth"], "672px")
                self.assertIn(style["background"], ["rgb(247, 247, 245)", "rgb(21, 21, 21)"])
                self.assertGreater(style["icon"], 0)
                check = app.driver.async_script(RELOAD_UNDER_POLICY)
                self.assertEqual(check, {"results": ["loaded", "loaded"], "violations": [],
                                         "inline": 0})
                app.shoot(path.strip("/").replace(".html", ""))


if __name__ == "__main__":
    unittest.main()
