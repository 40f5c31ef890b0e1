#!/usr/bin/env python3
"""Draws the aircraft detail screen's artwork as SVG: the tab icons in both states (grey on the
dark tab bar, white when selected), the checkerboard behind photos and the gallery button icon,
in the line style of the toolbar icons:

    tools/artwork/detail_icons.py [--out resources/images/ui]
"""
import argparse
import os

NORMAL = "#9aa1af"
SELECTED = "#ffffff"

# 22 x 22 line drawings; {c} is the stroke and fill colour.
ICONS = {
    "overview-icon": '<rect x="4" y="3" width="14" height="16" rx="2"/><path d="M7.5 8h7M7.5 11h7M7.5 14h4.5"/>',
    "aircraft-icon": '<path d="M11 2.5c1 0 1.4 1 1.4 2.2v4.1l6.6 3.6v1.9l-6.6-2v3.6l2 1.5v1.6l-3.4-1-3.4 1v-1.6l2-1.5v-3.6l-6.6 2v-1.9l6.6-3.6V4.7c0-1.2.4-2.2 1.4-2.2z" fill="{c}" stroke="none"/>',
    "flight-icon": '<path d="M4 17c3-9 11-12 14-12" stroke-dasharray="2 2.2"/><circle cx="4" cy="17" r="1.8" fill="{c}" stroke="none"/><circle cx="18" cy="5" r="1.8" fill="{c}" stroke="none"/>',
    "flight-history-icon": '<circle cx="11" cy="11" r="7.5"/><path d="M11 6.5V11l3 2"/>',
    "departure-icon": '<path d="M3 18h16"/><path d="M4.5 13.5l2.2-.6 2.3 1.6 8.2-3.6c1-.4 1.8.6 1 1.3l-8.7 4.3-3.4.2z" fill="{c}" stroke="none"/><path d="M10 10.5l1.6-4.5 1.6-.5-.4 4.3" fill="{c}" stroke="none"/>',
    "airline-icon": '<path d="M5 19V8l5-5h2v16z" fill="{c}" stroke="none"/><path d="M12 19h6M14 15h4"/>',
    "gallery-icon": '<rect x="3" y="5" width="16" height="12" rx="1.5"/><path d="M5.5 15l4-4.5 3 3 2-2 2.5 3.5"/><circle cx="14.5" cy="8.5" r="1.2" fill="{c}" stroke="none"/>',
    "alert-icon": '<path d="M6 15.5V10a5 5 0 0 1 10 0v5.5l1.5 1.5h-13z"/><path d="M9.5 18.5a1.6 1.6 0 0 0 3 0"/>',
    "more-icon-tab": '<circle cx="5" cy="11" r="1.7" fill="{c}" stroke="none"/><circle cx="11" cy="11" r="1.7" fill="{c}" stroke="none"/><circle cx="17" cy="11" r="1.7" fill="{c}" stroke="none"/>',
}


def icon(body, colour, size=22):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 22 22">'
            '<g fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">%s</g></svg>\n'
            % (size, size, colour, body.replace("{c}", colour)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="resources/images/ui")
    args = parser.parse_args()
    files = {}
    for name, body in ICONS.items():
        files[name + ".svg"] = icon(body, NORMAL)
        files[name + "-highlighted.svg"] = icon(body, SELECTED)
    files["checkerboard.svg"] = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
                                 '<rect width="16" height="16" fill="#e9ebef"/>'
                                 '<rect width="8" height="8" fill="#dcdfe5"/><rect x="8" y="8" width="8" height="8" fill="#dcdfe5"/></svg>\n')
    gallery = ICONS["gallery-icon"]
    files["button-gallery-icon.svg"] = icon(gallery, "#555d73", 16)
    files["button-gallery-icon-highlighted.svg"] = icon(gallery, "#ffffff", 16)
    # The rows of the aircraft history list: a light panel, and a blue one while selected, each
    # with a hairline at the bottom.
    row = ('<svg xmlns="http://www.w3.org/2000/svg" width="320" height="68" viewBox="0 0 320 68">'
           '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
           '<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>'
           '<rect width="320" height="68" fill="url(#g)"/>'
           '<rect width="320" height="1" fill="{light}"/><rect y="67" width="320" height="1" fill="{line}"/></svg>\n')
    files["flight-history-table-bg.svg"] = row.format(top="#f7f8fa", bottom="#e6e9ee", light="#ffffff", line="#c3c8d1")
    files["flight-history-table-highlighted-bg.svg"] = row.format(top="#5b8fd9", bottom="#2f64b8", light="#7aa6e6",
                                                                  line="#24508f")
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
