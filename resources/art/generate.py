#!/usr/bin/python3
"""Draws every image the editor embeds, and the logo's lettering outlines.

    resources/art/generate.py [OUTPUT_DIR [HEADER]]

Writes the images into OUTPUT_DIR (default resources/images), the application icon at every size
and as SVG into OUTPUT_DIR/icons, and the lettering into HEADER
(default source/editor/scene/LogoLetters.h). Their outputs are committed, so the build never runs
this; tests/art checks that a fresh run still gives the committed files.
DM Sans comes from the npm package @expo-google-fonts/dm-sans (scripts/fonts.sh caches it); exits
with 77 when it is missing.
"""

import os
import sys
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent))
import icon  # noqa: E402
import lettering  # noqa: E402
import scene  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
JPEG = dict(quality=90, subsampling=0, optimize=False)


def bold_font():
    """DM Sans Bold from the font cache that scripts/fonts.sh fills, or from an npm install of the package."""
    cache = Path(os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ["HOME"], ".cache"))
    candidates = [
        cache / "brindlewick-kestrion/fonts/DMSans-Bold.ttf",
        cache / "kestrion/fonts/node_modules/@expo-google-fonts/dm-sans/700Bold/DMSans_700Bold.ttf",
    ]
    return next((c for c in candidates if c.exists()), None)


def half(picture):
    """The 1x picture from the 2x one: each pixel the mean of its four."""
    h, w = picture.shape[0] // 2, picture.shape[1] // 2
    return picture[: h * 2, : w * 2].reshape(h, 2, w, 2, *picture.shape[2:]).mean(axis=(1, 3))


def write_pair(out, name, colour, alpha):
    for density, c, a in (("2x", colour, alpha), ("1x", half(colour), half(alpha))):
        scene.to_rgb(c, seed=5).save(out / f"{name}@{density}.jpg", **JPEG)
        scene.to_grey(a).save(out / f"{name}-alpha@{density}.png", optimize=False)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "resources/images"
    header = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "source/editor/scene/LogoLetters.h"
    bold = bold_font()
    if bold is None:
        print("DM Sans Bold is not in the font cache; run scripts/fonts.sh", file=sys.stderr)
        sys.exit(77)
    out.mkdir(parents=True, exist_ok=True)

    picture = scene.draw_scene(2)
    scene.to_rgb(picture, seed=1).save(out / "scene@2x.jpg", **JPEG)
    scene.to_rgb(half(picture), seed=2).save(out / "scene@1x.jpg", **JPEG)
    write_pair(out, "glow", *scene.draw_glow(2))
    write_pair(out, "ring", *scene.draw_ring(2))
    lettering.wordmark(bold).save(out / "brindlewick-wordmark-white.png", optimize=False)
    icon.write_all(out / "icons")
    header.write_text(lettering.letters_header(bold))


if __name__ == "__main__":
    main()
