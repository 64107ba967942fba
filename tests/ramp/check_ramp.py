#!/usr/bin/env python3
"""Reads the ramp's outputs as their users' own tools do, with Python's standard library only.

  check_ramp.py flatten JSON          prints each value of the JSON as PATH=VALUE, VALUE as JSON
  check_ramp.py csv CSV JSON          checks that the CSV holds the JSON's steps, field for field

The checks print what they find wrong and exit with 1 when they find anything.
"""

import csv
import json
import sys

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


def main():
    command, paths = sys.argv[1], sys.argv[2:]
    if command == "flatten":
        for path, value in flatten(load_json(paths[0])):
            print(f"{path}={json.dumps(value, ensure_ascii=False)}")
    elif command == "csv":
        check_csv(*paths)
    else:
        raise SystemExit(f"unknown command {command}")
    for text in faults:
        print(text)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
