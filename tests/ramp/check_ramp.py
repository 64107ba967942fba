#!/usr/bin/env python3
"""Reads the ramp's outputs as their users' own tools do, with Python's standard library only.

  check_ramp.py flatten JSON          prints each value of the JSON as PATH=VALUE, VALUE as JSON
  check_ramp.py csv CSV JSON          checks that the CSV holds the JSON's steps, field for field
  check_ramp.py report DOM PNG JSON   checks the HTML report as Chromium drew it: the DOM it
                                      dumped and the screenshot it took, against the JSON

The checks print what they find wrong and exit with 1 when they find anything.
"""

import csv
import html.parser
import json
import struct
import sys
import zlib

faults = []


def fault(text):
    faults.append(text)


def load_json(path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    if text.count("\n") > 1 or (text.count("\n") == 1 and not text.endswith("\n")):
        fault("the JSON is more than one line")
    return json.loads(text)


def flatten(value, path=""):
    if isinstance(value, dict):
        for key, item in value.items():
            yield from flatten(item, f"{path}.{key}" if path else key)
    elif isinstance(value, list):
        for index, item in enumerate(value):
            yield from flatten(item, f"{path}.{index}")
    else:
        yield path, value


def step_columns(step):
    """A step's values by the CSV's column names: the latency's flattened with its prefix."""
    columns = {}
    for key, value in step.items():
        if key != "latency_ms":
            columns[key] = value
    for key in ("samples", "p50", "p99", "max"):
        latency = step["latency_ms"]
        columns["latency_ms_" + key] = None if latency is None else latency[key]
    return columns


def same_value(text, value, null_text, true_text, false_text):
    """Whether a cell's text is the JSON's value: null, a boolean, or the same number."""
    if value is None:
        return text == null_text
    if isinstance(value, bool):
        return text == (true_text if value else false_text)
    try:
        return (int(text) if isinstance(value, int) else float(text)) == value
    except ValueError:
        return False


def check_csv(csv_path, json_path):
    steps = load_json(json_path)["steps"]
    with open(csv_path, "rb") as file:
        raw = file.read()
    records = raw.split(b"\r\n")
    if records[-1] != b"" or any(b"\n" in record for record in records):
        fault("a record of the CSV does not end with CRLF")
    with open(csv_path, newline="", encoding="utf-8") as file:
        rows = list(csv.reader(file))
    header, rows = rows[0], rows[1:]
    expected = list(step_columns(steps[0]).keys()) if steps else header
    if header != expected:
        fault(f"the CSV's header {header} is not the JSON's steps' fields {expected}")
    if len(rows) != len(steps):
        fault(f"the CSV has {len(rows)} rows for {len(steps)} steps")
    for row, step in zip(rows, steps):
        for name, text in zip(header, row):
            value = step_columns(step)[name]
            if not same_value(text, value, "", "true", "false"):
                fault(f"step {step['step']}: the CSV's {name} is {text!r}, the JSON's {value!r}")


class Page(html.parser.HTMLParser):
    """The plots' points and legend, the limit marks and the steps' table of a dumped DOM."""

    def __init__(self):
        super().__init__()
        self.svg = None
        self.points = {}
        self.limits = {}
        self.empty = set()
        self.fields = []
        self.rows = []
        self.cell = None
        self.title = None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        classes = (attributes.get("class") or "").split()
        if tag == "svg":
            self.svg = attributes.get("id")
            self.points[self.svg] = []
            self.limits[self.svg] = 0
        elif tag == "p" and "empty" in classes:
            self.empty.add(attributes.get("id"))
        elif tag == "circle" and "point" in classes:
            self.points[self.svg].append({"classes": classes, "cy": float(attributes["cy"]), "title": ""})
        elif tag == "title" and self.svg and self.points[self.svg]:
            self.title = self.points[self.svg][-1]
        elif tag == "g" and "limit" in classes:
            self.limits[self.svg] += 1
        elif tag == "th" and "data-field" in attributes:
            self.fields.append(attributes["data-field"])
        elif tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg = None
        elif tag == "title":
            self.title = None
        elif tag == "td":
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.title is not None:
            self.title["title"] += data
        if self.cell is not None:
            self.cell += data


def field(step, path):
    for key in path.split("."):
        if step is None:
            return None
        step = step[key]
    return step


def check_plot(page, plot, series, steps, value_of):
    """Each step with a value has its point in each series, whose title tells the JSON's value and
    whose height goes with it; a plot with no value at all says so."""
    drawn = [step for step in steps if value_of(step, series[0]) is not None]
    if not drawn:
        if plot not in page.empty:
            fault(f"{plot} has nothing to draw and does not say so")
        return
    if plot not in page.points:
        fault(f"the page has no svg {plot}")
        return
    if page.limits[plot] != 1:
        fault(f"{plot} marks the limit {page.limits[plot]} times")
    for name in series:
        points = [point for point in page.points[plot] if name in point["classes"]]
        if len(points) != len(drawn):
            fault(f"{plot} has {len(points)} {name} points for {len(drawn)} steps")
            continue
        for point, step in zip(points, drawn):
            value = value_of(step, name)
            if f"step {step['step']}," not in point["title"] or f"{value:.3f}" not in point["title"]:
                fault(f"{plot}: the {name} point {point['title']!r} is not step {step['step']}'s {value}")
            point["value"] = value
        # SVG's y grows downwards: a higher value stands higher.
        by_value = sorted(points, key=lambda point: point["value"])
        if any(low["cy"] < high["cy"] for low, high in zip(by_value, by_value[1:])):
            fault(f"{plot}: the {name} points do not stand in the order of their values")


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG, as Chromium writes them."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunk = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        position += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


# The plots' colours, as the report's style sheet gives them.
COLOURS = {"loss": (0xD6, 0x27, 0x28), "p50": (0x1F, 0x77, 0xB4), "p99": (0xFF, 0x7F, 0x0E)}


def check_screenshot(path, steps):
    width, height, rows = read_png(path)
    found = {name: [] for name in COLOURS}
    shades = set()
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            shades.add(pixel)
            for name, colour in COLOURS.items():
                if all(abs(a - b) <= 3 for a, b in zip(pixel, colour)):
                    found[name].append((x, y))
    if len(shades) < 16:
        fault(f"the screenshot is blank: {len(shades)} colours")
    drawn = {"loss": any(step["lost_percent"] is not None for step in steps),
             "p50": any(step["latency_ms"] is not None for step in steps)}
    drawn["p99"] = drawn["p50"]
    for name, pixels in found.items():
        if not drawn[name]:
            if pixels:
                fault(f"the screenshot shows {len(pixels)} pixels of {name}, which has nothing to draw")
            continue
        # Points and a line across the plot, not a legend's swatch alone.
        across = max(x for x, _ in pixels) - min(x for x, _ in pixels) if pixels else 0
        if len(pixels) < 200 or across < 300:
            fault(f"the screenshot shows {len(pixels)} pixels of {name} across {across} pixels")
    if drawn["loss"] and drawn["p50"] and found["loss"] and found["p50"]:
        loss = sorted(y for _, y in found["loss"])[len(found["loss"]) // 2]
        latency = sorted(y for _, y in found["p50"])[len(found["p50"]) // 2]
        if loss >= latency:
            fault("the loss plot does not stand above the latency plot")


def check_report(dom_path, png_path, json_path):
    steps = load_json(json_path)["steps"]
    page = Page()
    with open(dom_path, encoding="utf-8") as file:
        page.feed(file.read())
    check_plot(page, "loss-plot", ["loss"], steps, lambda step, _: step["lost_percent"])
    check_plot(page, "latency-plot", ["p50", "p99"], steps,
               lambda step, name: None if step["latency_ms"] is None else step["latency_ms"][name])
    expected = [name.replace("latency_ms_", "latency_ms.") for name in step_columns(steps[0])] if steps else []
    if page.fields != expected:
        fault(f"the table's columns {page.fields} are not the JSON's steps' fields {expected}")
    rows = [row for row in page.rows if row]
    if len(rows) != len(steps):
        fault(f"the table has {len(rows)} rows for {len(steps)} steps")
    for row, step in zip(rows, steps):
        for path, text in zip(page.fields, row):
            value = field(step, path)
            if not same_value(text, value, "-", "yes", "no"):
                fault(f"step {step['step']}: the table's {path} is {text!r}, the JSON's {value!r}")
    check_screenshot(png_path, steps)


def main():
    command, paths = sys.argv[1], sys.argv[2:]
    if command == "flatten":
        for path, value in flatten(load_json(paths[0])):
            print(f"{path}={json.dumps(value, ensure_ascii=False)}")
    elif command == "csv":
        check_csv(*paths)
    elif command == "report":
        check_report(*paths)
    else:
        raise SystemExit(f"unknown command {command}")
    for text in faults:
        print(text)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
