"""The editor's painted scene and its two light sprites, drawn in design units with numpy.

The picture: a mothership hangs over a dark plain at night. The ring-lights sprite lights the lamps
on its rim, the glow sprite is its beam reaching down to the ground; without them the ship is dark,
so the animation has something to switch on. Everything stays dim where the knobs sit.
"""

import numpy as np
from PIL import Image

ACCENT = np.array([0xB6, 0xFF, 0x2B], dtype=np.float64) / 255.0
NIGHT = np.array([0x07, 0x06, 0x0A], dtype=np.float64) / 255.0

SCENE_RECT = (0, 40, 960, 504)
GLOW_RECT = (300, 228, 360, 184)
RING_RECT = (316, 182, 328, 46)

HORIZON = 362.0
SHIP_X, SHIP_Y = 480.0, 200.0
HULL_RX, HULL_RY = 190.0, 22.0
# The rim's lamps sit on the lower front edge of this ellipse.
LAMP_RX, LAMP_RY, LAMP_Y = 168.0, 16.0, 204.0
LAMP_XS = [330.0 + 30.0 * i for i in range(11)]
BEAM_TOP, BEAM_BOTTOM = 226.0, 398.0


def grid(rect, density):
    """Design-unit coordinates of the pixel centres of rect at the given density."""
    x, y, w, h = rect
    xs = x + (np.arange(int(w * density)) + 0.5) / density
    ys = y + (np.arange(int(h * density)) + 0.5) / density
    return np.meshgrid(xs, ys)


def smoothstep(e0, e1, v):
    t = np.clip((v - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def ellipse_coverage(X, Y, cx, cy, rx, ry, density):
    """Antialiased coverage of an ellipse, from its approximate signed distance in pixels."""
    dx, dy = (X - cx) / rx, (Y - cy) / ry
    r = np.sqrt(dx * dx + dy * dy) + 1e-9
    gx, gy = dx / (rx * r), dy / (ry * r)
    distance = (r - 1.0) / np.sqrt(gx * gx + gy * gy)
    return np.clip(0.5 - distance * density, 0.0, 1.0)


def fractal_noise(shape, seed, octaves=5):
    """Smooth value noise in [0, 1], made by upscaling random grids (deterministic for a seed)."""
    rng = np.random.RandomState(seed)
    h, w = shape
    total = np.zeros(shape)
    amplitude, norm = 1.0, 0.0
    for octave in range(octaves):
        cells = 3 * 2 ** octave
        coarse = rng.rand(cells, int(cells * w / h) + 1).astype(np.float32)
        layer = np.asarray(Image.fromarray(coarse, mode="F").resize((w, h), Image.Resampling.BICUBIC))
        total += amplitude * layer
        norm += amplitude
        amplitude *= 0.55
    return np.clip(total / norm, 0.0, 1.0)


def mix(a, b, t):
    return a * (1.0 - t[..., None]) + b * t[..., None]


def lamp_positions():
    for x in LAMP_XS:
        u = (x - SHIP_X) / LAMP_RX
        yield x, LAMP_Y + LAMP_RY * np.sqrt(max(0.0, 1.0 - u * u))


def blob(X, Y, cx, cy, sigma):
    return np.exp(-((X - cx) ** 2 + (Y - cy) ** 2) / (2.0 * sigma * sigma))


def draw_scene(density):
    X, Y = grid(SCENE_RECT, density)
    shape = X.shape

    # Sky: near-black at the top, a low lime haze over the horizon behind the ship.
    height = smoothstep(40.0, HORIZON, Y)
    sky = mix(NIGHT[None, None, :] * np.ones(shape + (3,)), np.array([0.035, 0.05, 0.03]), height ** 1.6)
    haze = np.exp(-(((X - 480.0) / 360.0) ** 2 + ((Y - HORIZON) / 70.0) ** 2))
    sky += ACCENT * (0.16 * haze)[..., None]
    clouds = fractal_noise(shape, seed=11)
    band = smoothstep(120.0, 260.0, Y) * (1.0 - smoothstep(300.0, HORIZON, Y))
    sky += np.array([0.05, 0.075, 0.04]) * (smoothstep(0.45, 0.8, clouds) * band)[..., None]

    # Stars, fewer and fainter towards the horizon.
    rng = np.random.RandomState(3)
    stars = np.zeros(shape)
    for _ in range(260):
        sx, sy = rng.uniform(0, 960), rng.uniform(40, HORIZON - 20)
        bright = rng.uniform(0.15, 0.7) ** 2 * (1.0 - (sy - 40) / (HORIZON - 40)) * 1.6
        sigma = 0.45 + 0.35 * rng.rand()
        x0, x1 = int((sx - 3) * density), int((sx + 3) * density) + 1
        y0, y1 = int((sy - 43) * density), int((sy - 37) * density) + 1
        x0, y0 = max(x0, 0), max(y0, 0)
        stars[y0:y1, x0:x1] += bright * blob(X[y0:y1, x0:x1], Y[y0:y1, x0:x1], sx, sy, sigma)
    sky += np.array([0.85, 0.95, 0.8]) * np.clip(stars, 0, 1)[..., None]

    # Distant ridge line and the plain in front of it.
    xs = X[0]
    ridge = HORIZON - 6.0 - 9.0 * (np.sin(xs / 61.0 + 1.3) * 0.5 + np.sin(xs / 23.0 + 0.4) * 0.3
                                   + np.sin(xs / 9.0 + 2.1) * 0.12 + 1.0)
    ground_cover = np.clip((Y - ridge[None, :]) * density + 0.5, 0.0, 1.0)
    depth = np.clip((Y - HORIZON) / (544.0 - HORIZON), 0.0, 1.0)
    ground = mix(np.array([0.028, 0.036, 0.025]) * np.ones(shape + (3,)), np.array([0.012, 0.012, 0.016]), depth ** 0.6)

    # A faint perspective grid on the plain, fading into the distance and towards the sides.
    below = np.maximum(Y - HORIZON, 0.5)
    u = (X - 480.0) / below * 1.6
    du = 1.6 / below
    across = np.abs(u - np.round(u)) / du
    w = 140.0 / below
    dw = 140.0 / below ** 2
    along = np.abs(w - np.round(w)) / dw
    lines = np.maximum(np.clip(1.0 - across * density * 0.9, 0, 1), np.clip(1.0 - along * density * 0.9, 0, 1))
    fade = smoothstep(HORIZON + 4.0, HORIZON + 60.0, Y) * np.exp(-((X - 480.0) / 420.0) ** 2)
    ground += ACCENT * (0.09 * lines * fade)[..., None]
    pool = np.exp(-(((X - 480.0) / 170.0) ** 2 + ((Y - 386.0) / 22.0) ** 2))
    ground += ACCENT * (0.05 * pool)[..., None]
    picture = mix(sky, ground, ground_cover)

    # A whisper of the beam, so the ship never looks entirely dead.
    picture += ACCENT * (0.05 * beam_intensity(X, Y))[..., None]

    # The ship: a flat metal disc, a glass dome, a rim of dark lamps and an emitter underneath.
    hull = ellipse_coverage(X, Y, SHIP_X, SHIP_Y, HULL_RX, HULL_RY, density)
    top = smoothstep(SHIP_Y - HULL_RY, SHIP_Y + HULL_RY, Y)
    metal = mix(np.array([0.17, 0.18, 0.20]) * np.ones(shape + (3,)), np.array([0.03, 0.032, 0.04]), top ** 0.8)
    sheen = np.exp(-((X - 430.0) / 70.0) ** 2) * (1.0 - top) * 0.25
    metal += np.array([0.8, 0.9, 0.7]) * sheen[..., None]
    rim = ellipse_coverage(X, Y, SHIP_X, LAMP_Y, LAMP_RX, LAMP_RY, density)
    rim_edge = np.clip(rim * (1.0 - ellipse_coverage(X, Y, SHIP_X, LAMP_Y - 1.2, LAMP_RX - 1.5, LAMP_RY - 1.2, density)), 0, 1)
    metal = mix(metal, np.array([0.10, 0.12, 0.09]), rim_edge * (Y > LAMP_Y) * 0.8)
    picture = mix(picture, metal, hull)

    dome = ellipse_coverage(X, Y, SHIP_X, 192.0, 62.0, 38.0, density) * np.clip((192.0 - Y) * density + 0.5, 0, 1)
    glass = mix(np.array([0.06, 0.08, 0.06]) * np.ones(shape + (3,)), ACCENT * 0.22, np.exp(-(((X - 480) / 40.0) ** 2 + ((Y - 190) / 14.0) ** 2)))
    glass += np.array([0.5, 0.55, 0.5]) * (0.35 * np.exp(-(((X - 458) / 9.0) ** 2 + ((Y - 168) / 6.0) ** 2)))[..., None]
    picture = mix(picture, glass, dome)

    for lx, ly in lamp_positions():
        socket = ellipse_coverage(X, Y, lx, ly, 2.6, 1.8, density)
        picture = mix(picture, np.array([0.10, 0.14, 0.06]), socket)
    emitter = ellipse_coverage(X, Y, SHIP_X, 221.5, 14.0, 3.0, density)
    picture = mix(picture, ACCENT * 0.28, emitter)

    # Vignette keeps the edges (and the knobs' corners) quiet.
    vignette = 1.0 - 0.45 * smoothstep(0.55, 1.15, np.sqrt(((X - 480) / 520.0) ** 2 + ((Y - 292) / 330.0) ** 2))
    return np.clip(picture * vignette[..., None], 0.0, 1.0)


def beam_intensity(X, Y):
    """The beam's light, 0…1: a cone from the emitter widening to a pool on the ground."""
    t = np.clip((Y - BEAM_TOP) / (BEAM_BOTTOM - BEAM_TOP), 0.0, 1.0)
    half = 16.0 + 104.0 * t ** 0.9
    across = np.abs(X - SHIP_X) / half
    cone = (1.0 - smoothstep(0.55, 1.0, across)) * (0.55 + 0.45 * (1.0 - across.clip(0, 1)) ** 2)
    cone *= smoothstep(BEAM_TOP - 2.0, BEAM_TOP + 10.0, Y) * (1.0 - smoothstep(BEAM_BOTTOM - 40.0, BEAM_BOTTOM - 10.0, Y))
    cone *= 0.55 + 0.45 * (1.0 - t)
    streaks = 0.85 + 0.15 * np.cos((X - SHIP_X) / half * 9.0)
    pool = np.exp(-(((X - SHIP_X) / 118.0) ** 2 + ((Y - (BEAM_BOTTOM - 14.0)) / 8.0) ** 2))
    return np.clip(cone * streaks + 0.8 * pool, 0.0, 1.0)


def edge_window(X, Y, rect, margin):
    x, y, w, h = rect
    return (smoothstep(x, x + margin, X) * (1.0 - smoothstep(x + w - margin, x + w, X))
            * smoothstep(y, y + margin * 0.3, Y) * (1.0 - smoothstep(y + h - margin, y + h, Y)))


def draw_glow(density):
    """Colour and alpha of the beam sprite."""
    X, Y = grid(GLOW_RECT, density)
    light = beam_intensity(X, Y) * edge_window(X, Y, GLOW_RECT, 14.0)
    core = np.exp(-((X - SHIP_X) / 30.0) ** 2) * (1.0 - smoothstep(BEAM_TOP, BEAM_BOTTOM, Y) * 0.7)
    white = np.clip(core * 0.55 + 0.35 * light ** 2, 0, 1)
    colour = mix(ACCENT * np.ones(X.shape + (3,)), np.array([0.93, 1.0, 0.82]), white)
    return colour, np.clip(light * 0.9, 0, 1)


def draw_ring(density):
    """Colour and alpha of the rim lamps sprite."""
    X, Y = grid(RING_RECT, density)
    core = np.zeros(X.shape)
    halo = np.zeros(X.shape)
    for lx, ly in lamp_positions():
        core += blob(X, Y, lx, ly, 1.3)
        halo += blob(X, Y, lx, ly, 3.6)
    # A thin lit edge along the rim between the lamps.
    u = np.clip((X - SHIP_X) / LAMP_RX, -1.0, 1.0)
    rim_y = LAMP_Y + LAMP_RY * np.sqrt(1.0 - u * u)
    edge = np.exp(-((Y - rim_y) / 0.9) ** 2) * (1.0 - smoothstep(0.85, 0.98, np.abs(u)))
    alpha = np.clip(core + 0.55 * halo + 0.25 * edge, 0, 1) * edge_window(X, Y, RING_RECT, 6.0)
    colour = mix(ACCENT * np.ones(X.shape + (3,)), np.array([0.95, 1.0, 0.85]), np.clip(core, 0, 1))
    return colour, alpha


def to_rgb(picture, seed):
    """8-bit RGB with a little seeded dither so the dark gradients do not band."""
    rng = np.random.RandomState(seed)
    dither = rng.uniform(-0.5, 0.5, picture.shape)
    return Image.fromarray(np.clip(picture * 255.0 + dither, 0, 255).round().astype(np.uint8), "RGB")


def to_grey(alpha):
    return Image.fromarray(np.clip(alpha * 255.0, 0, 255).round().astype(np.uint8), "L")
