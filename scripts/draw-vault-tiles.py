#!/usr/bin/env python3
"""Draws the vault pictures of web/public/vault-tiles/ as SVG and writes them as WebP.

Needs rsvg-convert (librsvg2-bin) and cwebp (webp). The pictures are committed, so
building never runs this; run it again only after changing a drawing.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "web/public/vault-tiles"
SIZE = 192

DOORS = {
    "vault-01-steel-blue": ("#4a6f96", "#2f4d6e", "#a9c4de"),
    "vault-02-graphite": ("#4b4f55", "#2e3135", "#a6abb2"),
    "vault-03-gold": ("#c99a2e", "#8f6a17", "#f3d98a"),
    "vault-04-emerald": ("#2f8a5e", "#1c5e3e", "#9fdcbc"),
    "vault-05-ruby": ("#b23a48", "#7c2130", "#eba3ad"),
    "vault-06-violet": ("#6f4fa8", "#4a3275", "#c7b5e8"),
    "vault-07-copper": ("#b8683a", "#7f4322", "#ecbb98"),
    "vault-08-white-silver": ("#c9ced4", "#8d949c", "#f4f6f8"),
}


def door(body: str, dark: str, light: str) -> str:
    bolts = "".join(
        f'<circle cx="{96 + 62 * c}" cy="{96 + 62 * s}" r="5" fill="{dark}"/>'
        for c, s in ((1, 0), (-1, 0), (0, 1), (0, -1), (0.707, 0.707), (-0.707, 0.707), (0.707, -0.707), (-0.707, -0.707))
    )
    spokes = "".join(
        f'<line x1="96" y1="96" x2="{96 + 30 * c}" y2="{96 + 30 * s}" stroke="{light}" stroke-width="7" stroke-linecap="round"/>'
        for c, s in ((1, 0), (-0.5, 0.866), (-0.5, -0.866))
    )
    return f"""
  <rect x="12" y="12" width="168" height="168" rx="22" fill="{dark}"/>
  <rect x="18" y="18" width="156" height="156" rx="18" fill="{body}"/>
  <circle cx="96" cy="96" r="70" fill="{dark}"/>
  <circle cx="96" cy="96" r="64" fill="{body}" stroke="{light}" stroke-width="3"/>
  {bolts}
  <circle cx="96" cy="96" r="40" fill="none" stroke="{dark}" stroke-width="4"/>
  {spokes}
  <circle cx="96" cy="96" r="11" fill="{light}" stroke="{dark}" stroke-width="3"/>
  <rect x="20" y="70" width="8" height="52" rx="3" fill="{light}"/>"""


THEMES = {
    # briefcase
    "vault-09-business-briefcase": """
  <rect x="70" y="34" width="52" height="24" rx="8" fill="none" stroke="#5b3a1f" stroke-width="8"/>
  <rect x="22" y="54" width="148" height="104" rx="14" fill="#8a5a2f"/>
  <rect x="22" y="54" width="148" height="44" rx="14" fill="#a06c3b"/>
  <rect x="22" y="90" width="148" height="8" fill="#5b3a1f"/>
  <rect x="84" y="84" width="24" height="22" rx="4" fill="#e3c27a" stroke="#5b3a1f" stroke-width="3"/>""",
    # medical case
    "vault-10-medical-case": """
  <rect x="70" y="32" width="52" height="24" rx="8" fill="none" stroke="#8e1f26" stroke-width="8"/>
  <rect x="20" y="52" width="152" height="108" rx="16" fill="#d23a40"/>
  <rect x="20" y="52" width="152" height="18" rx="9" fill="#e25a5f"/>
  <rect x="84" y="78" width="24" height="64" rx="4" fill="#ffffff"/>
  <rect x="64" y="98" width="64" height="24" rx="4" fill="#ffffff"/>""",
    # coin safe
    "vault-11-money-coin-safe": """
  <rect x="18" y="30" width="130" height="134" rx="14" fill="#3f4a56"/>
  <rect x="28" y="40" width="110" height="114" rx="10" fill="#56636f"/>
  <circle cx="83" cy="97" r="26" fill="none" stroke="#c7d0d9" stroke-width="6"/>
  <circle cx="83" cy="97" r="6" fill="#c7d0d9"/>
  <rect x="26" y="164" width="18" height="10" rx="3" fill="#2b333c"/>
  <rect x="122" y="164" width="18" height="10" rx="3" fill="#2b333c"/>
  <circle cx="142" cy="130" r="34" fill="#e0a826" stroke="#a4760f" stroke-width="5"/>
  <circle cx="142" cy="130" r="24" fill="none" stroke="#f5d06a" stroke-width="3"/>
  <path d="M142 114v32M134 121c0-4 4-6 8-6s8 2 8 6-4 6-8 6-8 2-8 6 4 6 8 6 8-2 8-6" fill="none" stroke="#8f6508" stroke-width="4" stroke-linecap="round"/>""",
    # documents folder
    "vault-12-documents-folder": """
  <path d="M20 44a10 10 0 0 1 10-10h40l14 14h78a10 10 0 0 1 10 10v98a10 10 0 0 1-10 10H30a10 10 0 0 1-10-10z" fill="#e8b339"/>
  <rect x="40" y="40" width="100" height="80" rx="4" fill="#ffffff" stroke="#c9ced4" stroke-width="2" transform="rotate(-6 90 80)"/>
  <rect x="52" y="46" width="100" height="80" rx="4" fill="#ffffff" stroke="#c9ced4" stroke-width="2"/>
  <path d="M66 66h70M66 80h70M66 94h48" stroke="#8d949c" stroke-width="5" stroke-linecap="round"/>
  <path d="M20 80a10 10 0 0 1 10-10h132a10 10 0 0 1 10 10v76a10 10 0 0 1-10 10H30a10 10 0 0 1-10-10z" fill="#f6cd5e"/>""",
    # house safe
    "vault-13-family-house-safe": """
  <path d="M96 22L16 90h22v80h116V90h22z" fill="#4f7fa8"/>
  <path d="M96 22L16 90h22L96 40l58 50h22z" fill="#345c80"/>
  <rect x="62" y="92" width="68" height="64" rx="8" fill="#2f3a45"/>
  <rect x="68" y="98" width="56" height="52" rx="6" fill="#4a5866"/>
  <circle cx="96" cy="124" r="15" fill="none" stroke="#d6dde4" stroke-width="5"/>
  <circle cx="96" cy="124" r="4" fill="#d6dde4"/>""",
    # envelope box
    "vault-14-letters-envelope-box": """
  <rect x="20" y="86" width="152" height="80" rx="10" fill="#7a5a3a"/>
  <rect x="20" y="86" width="152" height="22" rx="10" fill="#946f4a"/>
  <g transform="rotate(-8 80 70)">
    <rect x="36" y="34" width="96" height="64" rx="6" fill="#fbf6ea" stroke="#c8b89a" stroke-width="3"/>
    <path d="M38 38l46 34 46-34" fill="none" stroke="#c8b89a" stroke-width="3" stroke-linejoin="round"/>
  </g>
  <g transform="rotate(7 120 74)">
    <rect x="78" y="44" width="90" height="60" rx="6" fill="#ffffff" stroke="#b9c3cc" stroke-width="3"/>
    <path d="M80 48l43 31 43-31" fill="none" stroke="#b9c3cc" stroke-width="3" stroke-linejoin="round"/>
    <rect x="146" y="52" width="14" height="16" rx="2" fill="#d23a40"/>
  </g>
  <rect x="20" y="108" width="152" height="58" rx="10" fill="#86623f"/>
  <rect x="80" y="126" width="32" height="10" rx="5" fill="#5a4129"/>""",
}


def svg(content: str) -> str:
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 192 192">{content}\n</svg>\n'


def main() -> int:
    OUT.mkdir(parents=True, exist_ok=True)
    drawings = {key: door(*colours) for key, colours in DOORS.items()} | THEMES
    with tempfile.TemporaryDirectory() as tmp:
        for key, content in drawings.items():
            source = Path(tmp) / f"{key}.svg"
            png = Path(tmp) / f"{key}.png"
            source.write_text(svg(content))
            subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-o", str(png), str(source)], check=True)
            subprocess.run(["cwebp", "-quiet", "-q", "88", "-alpha_q", "100", str(png), "-o", str(OUT / f"{key}.webp")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
