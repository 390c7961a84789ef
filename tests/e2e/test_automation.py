"""Driving the real app through WebDriver: both pages are reachable by script."""

import unittest

from harness import Sandbox, WebDriver


class Automation(unittest.TestCase):
    def test_both_windows_run_script(self):
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox)
            try:
                handles = driver.handles()
                self.assertEqual(len(handles), 2)
                driver.switch_to(handles[0])
                self.assertEqual(driver.url(), "tessalock://localhost/")
                driver.switch_to(handles[1])
                self.assertEqual(driver.url(), "tessalock://localhost/quick.html")
                for handle in handles:
                    driver.switch_to(handle)
                    self.assertEqual(driver.script("return document.title"), "Tessalock")
                    self.assertTrue(driver.script("return window.isSecureContext"))
                    self.assertEqual(driver.async_script(
                        "arguments[0](typeof crypto.subtle.digest)"), "function")
            finally:
                driver.close()


if __name__ == "__main__":
    unittest.main()
