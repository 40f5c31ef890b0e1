#!/usr/bin/env python3
"""Draws Korvane's woven background patterns as seamless SVG tiles.

"Cloth" is the light linen behind grouped tables and the alert screens; "fabric" is the darker
slate weave behind the settings, search and filter screens (white header text reads on it).
Each tile is a plain ground crossed by one-point threads, every thread a little lighter or
darker than the ground, with a few longer slubs; a fixed seed keeps the files stable:

    tools/artwork/patterns.py [--out resources/images/ui]
"""
import argparse
import os
import random

TILE = 64

PATTERNS = {
    # name: (ground, thread light, thread dark, strength)
    "Cloth": ("#e3e6eb", "#ffffff", "#8f97a6", 0.10),
    "fabric": ("#5d6474", "#aab1bf", "#2b303b", 0.16),
}


def tile(name, ground, light, dark, strength, seed):
    rng = random.Random(seed)
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (TILE, TILE, TILE, TILE),
        '<rect width="%d" height="%d" fill="%s"/>' % (TILE, TILE, ground),
    ]
    # Weft (horizontal) and warp (vertical) threads, one per point.
    for axis in ("h", "v"):
        for i in range(TILE):
            colour = light if rng.random() < 0.5 else dark
            opacity = strength * (0.35 + 0.65 * rng.random())
            if axis == "h":
                parts.append('<rect y="%d" width="%d" height="1" fill="%s" fill-opacity="%.3f"/>' % (i, TILE, colour, opacity))
            else:
                parts.append('<rect x="%d" width="1" height="%d" fill="%s" fill-opacity="%.3f"/>' % (i, TILE, colour, opacity))
    # Slubs: short thicker stretches of thread, wrapped at the tile's edges so the tile repeats.
    for _ in range(18):
        colour = light if rng.random() < 0.6 else dark
        opacity = strength * (0.8 + 0.8 * rng.random())
        length = rng.randint(6, 18)
        x, y = rng.randrange(TILE), rng.randrange(TILE)
        horizontal = rng.random() < 0.5
        for shift in (0, -TILE):
            if horizontal:
                parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s" fill-opacity="%.3f"/>' % (x + shift, y, length, colour, opacity))
            else:
                parts.append('<rect x="%d" y="%d" width="1" height="%d" fill="%s" fill-opacity="%.3f"/>' % (x, y + shift, length, colour, opacity))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "images", "ui"))
    args = parser.parse_args()
    for seed, (name, spec) in enumerate(sorted(PATTERNS.items())):
        path = os.path.join(args.out, name + ".svg")
        with open(path, "w") as f:
            f.write(tile(name, *spec, seed=seed + 7))
        print(path)


if __name__ == "__main__":
    main()
