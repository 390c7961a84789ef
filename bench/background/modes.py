"""The measured modes and the page script (setup.js) that sets the device up for each."""

from pathlib import Path

MODES = ["full", "lite", "reduced", "hidden"]

SETUP = (Path(__file__).parent / "setup.js").read_text()
