"""What one start of a program yields: when it was executed, when its pages
loaded and painted, and the memory of its processes once settled."""

from dataclasses import dataclass, field
from pathlib import Path

TIMING_PROBE = (Path(__file__).parent / "timing_probe.js").read_text()
# Pages by the address they show once loaded: the main page's script moves its
# address from /index.html to "/", which the server also answers with it.
MAIN_PAGE = "/"
PAGES = (MAIN_PAGE, "/quick.html")


@dataclass
class Start:
    exec_at: float                # wall clock just before the exec, seconds
    pages: dict                   # path -> timing_probe.js result
    memory: dict                  # pid -> (label, PSS KiB), sampled at `sampled_at`
    sampled_at: float
    not_counted: frozenset = frozenset()   # labels left out of the memory sum
    extra: dict = field(default_factory=dict)

    def _since_exec(self, path, key):
        timing = self.pages[path]
        if timing[key] is None:
            return None
        return timing["origin"] + timing[key] - self.exec_at * 1000

    def origin_ms(self):
        return self.pages[MAIN_PAGE]["origin"] - self.exec_at * 1000

    def load_ms(self):
        return self._since_exec(MAIN_PAGE, "load")

    def paint_ms(self):
        return self._since_exec(MAIN_PAGE, "firstPaint")

    def counted(self):
        """Labels of the processes counted in the memory sum."""
        return [name for name, _ in self.memory.values()
                if name.split()[0] not in self.not_counted]

    def pss_mib(self):
        return sum(kib for name, kib in self.memory.values()
                   if name.split()[0] not in self.not_counted) / 1024

    def left_out_mib(self):
        return sum(kib for name, kib in self.memory.values()
                   if name.split()[0] in self.not_counted) / 1024

    def loaded_before_sample(self):
        """Whether every page had finished loading when memory was sampled."""
        return all(timing["load"] is not None
                   and (timing["origin"] + timing["load"]) / 1000 <= self.sampled_at
                   for timing in self.pages.values())
