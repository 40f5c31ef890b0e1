#!/usr/bin/env python3
"""Draws Korvane's aircraft marker artwork.

Every icon is a top-down silhouette, nose up (heading 0), on a 100 x 100 canvas that is shown at
30 x 30 points. The script writes one SVG per icon, colour and icon set into a work folder and
renders each to PNG at scale 1 and 2 with rsvg-convert (Debian package librsvg2-bin):

    tools/artwork/markers.py [--out resources/images/markers] [--svg-only]

Names: body "<icon>_<colour>[_old].png", shadow "<icon>_S[_old].png", with "@2x" variants.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

CX = 50.0

COLOURS = {
    # letter: (fill, outline, detail)
    "R": ("#d8283f", "#5c0a16", "#a81b2f"),
    "Y": ("#ffd23f", "#6b5200", "#d9ad16"),
    "B": ("#262a3b", "#d4d8e4", "#11131c"),
    "W": ("#fbfbfd", "#4a4f5c", "#c9ccd6"),
    "O": ("#ff8c1a", "#6b3500", "#d96f08"),
}


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def poly(points):
    return "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points) + " Z"


def mirror(points):
    return [(2 * CX - x, y) for x, y in points]


class Shape:
    """Collects the outline paths (main fill) and the detail paths (engines, props, radome)."""

    def __init__(self):
        self.body = []
        self.detail = []
        self.lines = []


def fuselage(s, nose, tail, width, taper=0.35):
    """A fuselage from y=nose to y=tail: rounded nose, straight body, tapered tail cone."""
    r = width / 2.0
    body_end = tail - (tail - nose) * taper
    tail_r = max(r * 0.22, 0.8)
    d = (
        "M%s,%s " % (fmt(CX - r), fmt(nose + r * 1.6))
        + "C%s,%s %s,%s %s,%s " % (fmt(CX - r), fmt(nose + r * 0.4), fmt(CX - r * 0.45), fmt(nose), fmt(CX), fmt(nose))
        + "C%s,%s %s,%s %s,%s " % (fmt(CX + r * 0.45), fmt(nose), fmt(CX + r), fmt(nose + r * 0.4), fmt(CX + r), fmt(nose + r * 1.6))
        + "L%s,%s " % (fmt(CX + r), fmt(body_end))
        + "L%s,%s " % (fmt(CX + tail_r), fmt(tail))
        + "L%s,%s " % (fmt(CX - tail_r), fmt(tail))
        + "L%s,%s Z" % (fmt(CX - r), fmt(body_end))
    )
    s.body.append(d)


def wing(s, root_y, root_chord, half_span, sweep, tip_chord, body_half, dihedral_tip=None):
    """A pair of wings: root leading edge at root_y, tip leading edge `sweep` further back."""
    right = [
        (CX + body_half * 0.9, root_y),
        (CX + half_span, root_y + sweep),
        (CX + half_span, root_y + sweep + tip_chord),
        (CX + body_half * 0.9, root_y + root_chord),
    ]
    s.body.append(poly(right))
    s.body.append(poly(mirror(right)))


def wing_le_at(root_y, half_span, sweep, body_half, x_frac):
    """Leading edge y at a spanwise fraction of the exposed wing."""
    return root_y + sweep * x_frac


def pods(s, root_y, half_span, sweep, body_half, fractions, length, width, forward=0.55):
    for f in fractions:
        x = CX + body_half + (half_span - body_half) * f
        le = root_y + sweep * ((x - CX - body_half * 0.9) / (half_span - body_half * 0.9))
        top = le - length * forward
        for px in (x, 2 * CX - x):
            s.detail.append(
                "M%s,%s h%s v%s a%s,%s 0 0 1 -%s,0 Z"
                % (fmt(px - width / 2), fmt(top + width / 2), fmt(width), fmt(length - width / 2),
                   fmt(width / 2), fmt(width / 2), fmt(width))
                + " M%s,%s a%s,%s 0 0 1 %s,0 Z" % (fmt(px - width / 2), fmt(top + width / 2), fmt(width / 2),
                                                   fmt(width / 2), fmt(width))
            )


def rear_engines(s, y, length, width, body_half):
    for side in (1, -1):
        x = CX + side * (body_half + width / 2 + 0.6)
        s.detail.append(
            "M%s,%s h%s v%s h-%s Z" % (fmt(x - width / 2), fmt(y), fmt(width), fmt(length), fmt(width))
        )
        s.lines.append((x - side * (width / 2 + 0.6), y + length * 0.5, CX + side * body_half, y + length * 0.5))


def props(s, root_y, half_span, sweep, body_half, fractions, nacelle_len, width, prop_span):
    for f in fractions:
        x = CX + body_half + (half_span - body_half) * f
        le = root_y + sweep * f
        top = le - nacelle_len * 0.45
        for px in (x, 2 * CX - x):
            s.detail.append(
                "M%s,%s h%s v%s h-%s Z" % (fmt(px - width / 2), fmt(top), fmt(width), fmt(nacelle_len), fmt(width))
            )
            s.lines.append((px - prop_span / 2, top - 1.2, px + prop_span / 2, top - 1.2))


def tailplane(s, root_y, root_chord, half_span, sweep, tip_chord, body_half):
    wing(s, root_y, root_chord, half_span, sweep, tip_chord, body_half)


def jet(nose, tail, width, span, sweep, root_chord, tip_chord, wing_y, engines=2, pod_len=11,
        pod_w=5, tail_span=32, tail_sweep=8, tail_chord=11, rear=False, t_tail=False, tip_tanks=False):
    s = Shape()
    body_half = width / 2
    fuselage(s, nose, tail, width)
    wing(s, wing_y, root_chord, span / 2, sweep, tip_chord, body_half)
    ty = tail - tail_chord - (2 if t_tail else 4)
    tailplane(s, ty, tail_chord, tail_span / 2, tail_sweep, tail_chord * 0.45, body_half * 0.5)
    if rear:
        rear_engines(s, ty - pod_len - 1, pod_len, pod_w, body_half)
    elif engines == 2:
        pods(s, wing_y, span / 2, sweep, body_half, [0.34], pod_len, pod_w)
    elif engines == 3:
        pods(s, wing_y, span / 2, sweep, body_half, [0.34], pod_len, pod_w)
        s.detail.append("M%s,%s h%s v%s h-%s Z" % (fmt(CX - pod_w / 2), fmt(ty - 4), fmt(pod_w), fmt(pod_len), fmt(pod_w)))
    elif engines == 4:
        pods(s, wing_y, span / 2, sweep, body_half, [0.3, 0.62], pod_len * 0.9, pod_w * 0.85)
    if tip_tanks:
        tip_le = wing_y + sweep
        for px in (CX + span / 2, CX - span / 2):
            s.detail.append(
                "M%s,%s a2.6,7 0 1 0 0.01,0 Z" % (fmt(px), fmt(tip_le - 4))
            )
    return s


def straight_wing(nose, tail, width, span, chord, wing_y, high=False, single_prop=True, tail_span=30):
    s = Shape()
    body_half = width / 2
    fuselage(s, nose, tail, width, taper=0.45)
    wing(s, wing_y, chord, span / 2, 1.5, chord * 0.85, body_half)
    tailplane(s, tail - 11, 9, tail_span / 2, 1.5, 7, body_half * 0.4)
    if single_prop:
        s.lines.append((CX - 9, nose - 1.0, CX + 9, nose - 1.0))
    if high:
        s.lines.append((CX - body_half, wing_y + chord * 0.5, CX + body_half, wing_y + chord * 0.5))
    return s


def helicopter():
    s = Shape()
    # cabin
    s.body.append("M50,24 C57,24 60,32 60,42 C60,54 56,60 50,60 C44,60 40,54 40,42 C40,32 43,24 50,24 Z")
    # tail boom and horizontal stabiliser
    s.body.append(poly([(48.4, 58), (51.6, 58), (51.1, 90), (48.9, 90)]))
    s.body.append(poly([(43, 82), (57, 82), (57, 86), (43, 86)]))
    # four rotor blades around the mast
    for angle in (45, 135, 225, 315):
        a = math.radians(angle)
        ux, uy = math.cos(a), math.sin(a)
        px, py = -uy, ux
        hub = (50.0, 42.0)
        w = 1.9
        tip = 38.0
        s.detail.append(poly([
            (hub[0] + px * w, hub[1] + py * w),
            (hub[0] + ux * tip + px * w, hub[1] + uy * tip + py * w),
            (hub[0] + ux * tip - px * w, hub[1] + uy * tip - py * w),
            (hub[0] - px * w, hub[1] - py * w),
        ]))
    s.detail.append("M50,38.5 a3.5,3.5 0 1 0 0.01,0 Z")
    return s


def glider():
    s = Shape()
    fuselage(s, 22, 90, 6, taper=0.6)
    wing(s, 36, 8, 49, 1.5, 4, 3)
    tailplane(s, 84, 5, 12, 1, 3.5, 1.2)
    return s


def awacs():
    s = jet(8, 94, 8, 86, 20, 20, 6, 38, engines=4, pod_len=10, pod_w=4.2, tail_span=30)
    s.detail.append("M50,58 m-12,0 a12,12 0 1 0 24,0 a12,12 0 1 0 -24,0 Z")
    return s


def airliner(name):
    table = {
        #         nose tail width span sweep root tip  wing_y engines pod_len pod_w tail_span
        "Generic_2": (12, 90, 8.5, 82, 20, 21, 6, 40, 2, 11, 5.2, 30),
        "B737": (12, 88, 8.5, 80, 19, 21, 6, 41, 2, 10, 5.6, 30),
        "A320": (11, 89, 8.8, 82, 19, 21, 6, 41, 2, 11, 5.4, 31),
        "B757": (6, 94, 8, 78, 20, 20, 6, 40, 2, 12, 5.6, 30),
        "B767": (8, 92, 10, 86, 22, 23, 6, 39, 2, 13, 6.4, 33),
        "A300": (9, 91, 10.5, 84, 20, 23, 6.5, 40, 2, 13, 6.4, 33),
        "B777": (5, 95, 11, 94, 24, 25, 6, 38, 2, 15, 7.6, 36),
        "B787": (7, 93, 10.5, 96, 26, 23, 4.5, 39, 2, 14, 7, 34),
        "A330": (5, 95, 10.5, 94, 24, 23, 6, 38, 2, 14, 6.6, 35),
        "A340": (3, 97, 10.5, 94, 24, 23, 6, 38, 4, 12, 5.6, 35),
        "B747": (4, 96, 11.5, 96, 27, 26, 7, 38, 4, 13, 6.2, 38),
        "A380": (6, 94, 13.5, 98, 25, 30, 7, 36, 4, 13, 7, 40),
        "Emb_190": (12, 88, 8.2, 76, 18, 19, 5.5, 41, 2, 11, 5.4, 29),
    }
    nose, tail, width, span, sweep, root, tip, wy, eng, pl, pw, ts = table[name]
    s = jet(nose, tail, width, span, sweep, root, tip, wy, engines=eng, pod_len=pl, pod_w=pw, tail_span=ts)
    if name == "B747":
        s.body.append("M50,4 C54.5,4 56.5,12 56.5,20 L56.5,30 L43.5,30 L43.5,20 C43.5,12 45.5,4 50,4 Z")
    return s


def build_icons():
    icons = {}
    for name in ["Generic_2", "B737", "A320", "B757", "B767", "A300", "B777", "B787", "A330", "A340",
                 "B747", "A380", "Emb_190"]:
        icons[name] = airliner(name)
    icons["MD11"] = jet(6, 94, 10, 88, 22, 22, 6, 40, engines=3, pod_len=13, pod_w=6.2, tail_span=34)
    icons["BAE146"] = jet(12, 88, 9, 80, 9, 18, 8, 40, engines=4, pod_len=9, pod_w=4.6, tail_span=30,
                          t_tail=True)
    icons["F70"] = jet(16, 86, 8, 72, 12, 18, 6, 42, rear=True, pod_len=11, pod_w=4.8, tail_span=26,
                       t_tail=True)
    icons["F100"] = jet(10, 90, 8, 76, 12, 18, 6, 43, rear=True, pod_len=11, pod_w=4.8, tail_span=26,
                        t_tail=True)
    icons["GLFS"] = jet(16, 86, 7.5, 70, 22, 19, 5, 42, rear=True, pod_len=11, pod_w=4.6, tail_span=26,
                        t_tail=True)
    icons["Learjet_35"] = jet(18, 84, 7, 60, 10, 15, 7, 44, rear=True, pod_len=9, pod_w=4.2, tail_span=24,
                              t_tail=True, tip_tanks=True)
    icons["C_Citation"] = jet(18, 84, 7.5, 66, 5, 15, 8, 43, rear=True, pod_len=9.5, pod_w=4.6,
                              tail_span=24, t_tail=True)
    icons["B_E3"] = awacs()
    icons["Saab_340"] = saab()
    icons["Cessna_172"] = straight_wing(20, 84, 7.5, 86, 12, 36, high=True)
    icons["GenericSquareWIng"] = straight_wing(18, 84, 8, 82, 13, 38)
    icons["Helicopter"] = helicopter()
    icons["Glider"] = glider()
    return icons


def saab():
    s = Shape()
    fuselage(s, 12, 90, 8.5, taper=0.4)
    wing(s, 40, 15, 42, 3, 8, 4.25)
    tailplane(s, 78, 10, 16, 3, 6, 2)
    props(s, 40, 42, 3, 4.25, [0.32], 18, 5.4, 17)
    return s


def svg_document(shape, fill, outline, detail, old):
    width = "0" if old else "2.6"
    stroke = "none" if old else outline
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="30" height="30">']
    parts.append('<g fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round">' % (fill, stroke, width))
    # The outline is drawn under every piece and the fills over it, so joints between wing and
    # fuselage show no seams.
    if not old:
        for d in shape.body + shape.detail:
            parts.append('<path d="%s" fill="%s" stroke="%s" stroke-width="5.2"/>' % (d, outline, outline))
    for d in shape.body:
        parts.append('<path d="%s" stroke="none"/>' % d)
    for d in shape.detail:
        parts.append('<path d="%s" fill="%s" stroke="none"/>' % (d, detail))
    parts.append("</g>")
    if shape.lines:
        colour = outline if not old else detail
        parts.append('<g stroke="%s" stroke-width="1.8" stroke-linecap="round">' % colour)
        for x1, y1, x2, y2 in shape.lines:
            parts.append('<line x1="%s" y1="%s" x2="%s" y2="%s"/>' % (fmt(x1), fmt(y1), fmt(x2), fmt(y2)))
        parts.append("</g>")
    if not old:
        # A soft highlight along the spine gives the body some volume.
        parts.append('<path d="M50,%s L50,%s" stroke="#ffffff" stroke-opacity="0.28" stroke-width="2" '
                     'stroke-linecap="round"/>' % (fmt(spine_top(shape)), fmt(spine_top(shape) + 40)))
    parts.append("</svg>")
    return "\n".join(parts)


def spine_top(shape):
    return 20.0


def shadow_document(shape, old):
    opacity = "0.30" if old else "0.38"
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="30" height="30">']
    parts.append('<defs><filter id="b" x="-20%%" y="-20%%" width="140%%" height="140%%">'
                 '<feGaussianBlur stdDeviation="%s"/></filter></defs>' % ("1.2" if old else "2.2"))
    parts.append('<g fill="#000000" fill-opacity="%s" filter="url(#b)" transform="translate(50 50) '
                 'scale(0.96) translate(-50 -50)">' % opacity)
    for d in shape.body + shape.detail:
        parts.append('<path d="%s"/>' % d)
    parts.append("</g></svg>")
    return "\n".join(parts)


def airport_svg():
    return """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="22" height="22">
<circle cx="50" cy="50" r="44" fill="#1f5fa8" stroke="#ffffff" stroke-width="8"/>
<g fill="#ffffff">
<rect x="44" y="18" width="12" height="64" rx="3" transform="rotate(35 50 50)"/>
<rect x="44" y="18" width="12" height="64" rx="3" transform="rotate(-35 50 50)" fill-opacity="0.75"/>
</g>
</svg>"""


def santa_svg():
    return """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="40" height="40">
<g stroke="#3b1d0c" stroke-width="2.4" stroke-linejoin="round">
<path d="M34,58 h32 v22 c0,6 -4,10 -10,10 h-12 c-6,0 -10,-4 -10,-10 Z" fill="#c8102e"/>
<path d="M30,90 h40" stroke="#d4a017" stroke-width="3.4" stroke-linecap="round" fill="none"/>
<circle cx="50" cy="66" r="7" fill="#ffffff"/>
<path d="M44,58 l-3,-14 M56,58 l3,-14" fill="none"/>
<path d="M42,44 c-8,-4 -6,-14 2,-16 c4,-8 8,-8 12,0 c8,2 10,12 2,16 Z" fill="#8b5a2b"/>
<path d="M40,22 l-6,-10 M60,22 l6,-10 M36,16 l-5,2 M64,16 l5,2" stroke="#6b3f1a" fill="none"/>
<circle cx="50" cy="18" r="3.4" fill="#e3242b" stroke="none"/>
</g>
</svg>"""


def render(svg_path, png_path, scale):
    subprocess.run(["rsvg-convert", "--zoom", str(scale), "-o", png_path, svg_path], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "images", "markers"))
    parser.add_argument("--svg-only", action="store_true", help="write the SVG sources only")
    args = parser.parse_args()

    if not args.svg_only and shutil.which("rsvg-convert") is None:
        sys.exit("rsvg-convert is missing: apt-get install librsvg2-bin")

    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="korvane-markers-")
    documents = {}
    for name, shape in build_icons().items():
        for old in (False, True):
            suffix = "_old" if old else ""
            for letter, (fill, outline, detail) in COLOURS.items():
                documents["%s_%s%s" % (name, letter, suffix)] = svg_document(shape, fill, outline, detail, old)
            documents["%s_S%s" % (name, suffix)] = shadow_document(shape, old)
    documents["airport"] = airport_svg()
    documents["Santa"] = santa_svg()

    for stem, text in sorted(documents.items()):
        svg_path = os.path.join(work if not args.svg_only else out, stem + ".svg")
        with open(svg_path, "w") as f:
            f.write(text)
        if args.svg_only:
            continue
        render(svg_path, os.path.join(out, stem + ".png"), 1)
        render(svg_path, os.path.join(out, stem + "@2x.png"), 2)
    shutil.rmtree(work)
    print("wrote %d images to %s" % (len(documents) * (1 if args.svg_only else 2), out))


if __name__ == "__main__":
    main()
