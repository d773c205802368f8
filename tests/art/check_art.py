#!/usr/bin/python3
"""Checks the committed artwork: every image at its exact size and kind, and a fresh run of the
generator giving the same pictures and lettering, so nobody edits one without the other.

    check_art.py SOURCE_DIR SCRATCH_DIR

Exits with 77 (skipped) when the generator's font or Python modules are not installed.
"""

import subprocess
import sys
from pathlib import Path

try:
    import numpy as np
    from PIL import Image
except ImportError:
    sys.exit(77)

source, scratch = Path(sys.argv[1]), Path(sys.argv[2])
images = source / "resources/images"
header = source / "source/editor/scene/LogoLetters.h"

# name: (width, height, mode)
EXPECTED = {
    "scene@1x.jpg": (960, 504, "RGB"),
    "scene@2x.jpg": (1920, 1008, "RGB"),
    "glow@1x.jpg": (360, 184, "RGB"),
    "glow@2x.jpg": (720, 368, "RGB"),
    "glow-alpha@1x.png": (360, 184, "L"),
    "glow-alpha@2x.png": (720, 368, "L"),
    "ring@1x.jpg": (328, 46, "RGB"),
    "ring@2x.jpg": (656, 92, "RGB"),
    "ring-alpha@1x.png": (328, 46, "L"),
    "ring-alpha@2x.png": (656, 92, "L"),
    "brindlewick-wordmark-white.png": (987, 101, "RGBA"),
}
# The application icon, installed into the hicolor theme.
for size in (16, 24, 32, 48, 64, 128, 256, 512):
    EXPECTED[f"icons/kestrion-{size}.png"] = (size, size, "RGBA")

failures = []
for name, (width, height, mode) in EXPECTED.items():
    with Image.open(images / name) as image:
        if image.size != (width, height) or image.mode != mode:
            failures.append(f"{name}: {image.size} {image.mode}, expected {(width, height)} {mode}")

scratch.mkdir(parents=True, exist_ok=True)
fresh_header = scratch / "LogoLetters.h"
run = subprocess.run([sys.executable, str(source / "resources/art/generate.py"), str(scratch), str(fresh_header)])
if run.returncode == 77:
    print("generator skipped: DM Sans Bold is not installed")
    sys.exit(77)
if run.returncode != 0:
    sys.exit("the generator failed")

# PNGs are lossless and must match exactly; a JPEG may differ by a step or two where the system's
# JPEG library rounds differently.
for name in EXPECTED:
    committed = np.asarray(Image.open(images / name), dtype=np.int16)
    generated = np.asarray(Image.open(scratch / name), dtype=np.int16)
    if committed.shape != generated.shape:
        failures.append(f"{name}: the generator now makes {generated.shape}, committed {committed.shape}")
        continue
    worst = int(np.abs(committed - generated).max())
    if worst > (2 if name.endswith(".jpg") else 0):
        failures.append(f"{name}: differs from a fresh run by up to {worst} (regenerate and commit)")
if (scratch / "icons/kestrion.svg").read_text() != (images / "icons/kestrion.svg").read_text():
    failures.append("icons/kestrion.svg differs from a fresh run (regenerate and commit)")
if fresh_header.read_text() != header.read_text():
    failures.append("LogoLetters.h differs from a fresh run (regenerate and commit)")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
