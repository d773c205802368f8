"""The application icon: the editor's mothership over its night plain, beam on, on a rounded tile.

Drawn from a handful of shapes in a 512-unit square, so every size comes out sharp (each pixel is
the mean of 4 x 4 samples) and the same shapes also make the scalable SVG.
"""

import numpy as np
from PIL import Image

from scene import ACCENT, NIGHT

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
UNITS = 512.0
SUPERSAMPLE = 4

TILE = (16.0, 16.0, 480.0, 480.0, 96.0)  # x, y, width, height, corner radius
SKY_TOP = np.array([0x2A, 0x1D, 0x4A]) / 255.0
HORIZON_Y = 392.0
PLAIN = np.array([0x12, 0x10, 0x1C]) / 255.0
BEAM = ((206.0, 290.0), (306.0, 290.0), (396.0, 420.0), (116.0, 420.0))  # top left, clockwise
HULL = (256.0, 262.0, 200.0, 46.0)  # centre x, centre y, radius x, radius y
HULL_LIGHT = np.array([0xB8, 0xBD, 0xCC]) / 255.0
HULL_DARK = np.array([0x4A, 0x4E, 0x5E]) / 255.0
DOME = (256.0, 242.0, 92.0, 70.0)
DOME_COLOUR = np.array([0x7E, 0x86, 0xA8]) / 255.0
LAMPS = [(136.0 + 60.0 * i, 282.0) for i in range(5)]
LAMP_RADIUS = 13.0


def _hex(colour):
    return "#" + "".join(f"{int(round(c * 255)):02x}" for c in colour)


def _in_tile(X, Y):
    x, y, w, h, r = TILE
    cx = np.clip(X, x + r, x + w - r)
    cy = np.clip(Y, y + r, y + h - r)
    return (X - cx) ** 2 + (Y - cy) ** 2 <= r * r


def _in_ellipse(X, Y, shape):
    cx, cy, rx, ry = shape
    return ((X - cx) / rx) ** 2 + ((Y - cy) / ry) ** 2 <= 1.0


def _in_beam(X, Y):
    (tlx, top), (trx, _), (brx, bottom), (blx, _) = BEAM
    t = (Y - top) / (bottom - top)
    return (t >= 0.0) & (t <= 1.0) & (X >= tlx + (blx - tlx) * t) & (X <= trx + (brx - trx) * t)


def _over(colour, alpha, layer, coverage):
    """Paints layer (RGB) with coverage (0..1) over the premultiplied colour and alpha."""
    c = coverage[..., None]
    return colour * (1.0 - c) + layer * c, alpha * (1.0 - coverage) + coverage


def draw(size):
    """The icon at size x size pixels as an RGBA image."""
    n = size * SUPERSAMPLE
    steps = (np.arange(n) + 0.5) * (UNITS / n)
    X, Y = np.meshgrid(steps, steps)
    colour = np.zeros((n, n, 3))
    alpha = np.zeros((n, n))
    ones = np.ones((n, n))

    sky = np.clip((Y - TILE[1]) / (HORIZON_Y - TILE[1]), 0.0, 1.0)[..., None]
    ground = (Y >= HORIZON_Y)[..., None]
    backdrop = np.where(ground, PLAIN, SKY_TOP * (1.0 - sky) + NIGHT * sky)
    colour, alpha = _over(colour, alpha, backdrop, _in_tile(X, Y) * ones)

    top, bottom = BEAM[0][1], BEAM[2][1]
    fade = 0.85 * (1.0 - 0.7 * np.clip((Y - top) / (bottom - top), 0.0, 1.0))
    colour, alpha = _over(colour, alpha, ACCENT * ones[..., None], _in_beam(X, Y) * fade)

    colour, alpha = _over(colour, alpha, DOME_COLOUR * ones[..., None], _in_ellipse(X, Y, DOME) * 1.0)
    shade = np.clip((Y - (HULL[1] - HULL[3])) / (2.0 * HULL[3]), 0.0, 1.0)[..., None]
    colour, alpha = _over(colour, alpha, HULL_LIGHT * (1.0 - shade) + HULL_DARK * shade, _in_ellipse(X, Y, HULL) * 1.0)
    for x, y in LAMPS:
        colour, alpha = _over(colour, alpha, ACCENT * ones[..., None],
                              _in_ellipse(X, Y, (x, y, LAMP_RADIUS, LAMP_RADIUS)) * 1.0)

    def shrink(a):
        return a.reshape(size, SUPERSAMPLE, size, SUPERSAMPLE, *a.shape[2:]).mean(axis=(1, 3))

    colour, alpha = shrink(colour), shrink(alpha)
    straight = colour / np.maximum(alpha, 1e-9)[..., None]
    rgba = np.concatenate([straight, alpha[..., None]], axis=2)
    return Image.fromarray(np.round(np.clip(rgba, 0.0, 1.0) * 255.0).astype(np.uint8), mode="RGBA")


def svg():
    """The same icon as scalable SVG text."""
    x, y, w, h, r = TILE
    hcx, hcy, hrx, hry = HULL
    beam = " ".join(f"{px:g},{py:g}" for px, py in BEAM)
    lamps = "".join(f'  <circle cx="{lx:g}" cy="{ly:g}" r="{LAMP_RADIUS:g}" fill="{_hex(ACCENT)}"/>\n'
                    for lx, ly in LAMPS)
    sky_stop = (HORIZON_Y - y) / h
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="sky" x1="0" y1="{y:g}" x2="0" y2="{y + h:g}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{_hex(SKY_TOP)}"/>
      <stop offset="{sky_stop:.4f}" stop-color="{_hex(NIGHT)}"/>
      <stop offset="{sky_stop:.4f}" stop-color="{_hex(PLAIN)}"/>
      <stop offset="1" stop-color="{_hex(PLAIN)}"/>
    </linearGradient>
    <linearGradient id="beam" x1="0" y1="{BEAM[0][1]:g}" x2="0" y2="{BEAM[2][1]:g}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{_hex(ACCENT)}" stop-opacity="0.85"/>
      <stop offset="1" stop-color="{_hex(ACCENT)}" stop-opacity="0.255"/>
    </linearGradient>
    <linearGradient id="hull" x1="0" y1="{hcy - hry:g}" x2="0" y2="{hcy + hry:g}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{_hex(HULL_LIGHT)}"/>
      <stop offset="1" stop-color="{_hex(HULL_DARK)}"/>
    </linearGradient>
  </defs>
  <rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{r:g}" fill="url(#sky)"/>
  <polygon points="{beam}" fill="url(#beam)"/>
  <ellipse cx="{DOME[0]:g}" cy="{DOME[1]:g}" rx="{DOME[2]:g}" ry="{DOME[3]:g}" fill="{_hex(DOME_COLOUR)}"/>
  <ellipse cx="{hcx:g}" cy="{hcy:g}" rx="{hrx:g}" ry="{hry:g}" fill="url(#hull)"/>
{lamps}</svg>
"""


def write_all(folder):
    """Writes kestrion-SIZE.png for every size and kestrion.svg into folder."""
    folder.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        draw(size).save(folder / f"kestrion-{size}.png", optimize=False)
    (folder / "kestrion.svg").write_text(svg())
