#!/usr/bin/env python3
"""Fails on an #include that crosses the layers the wrong way.

The core's layers, each allowed only what is below it: cli -> device, image,
link and the PC's interface; device -> link; link -> the PC's interface;
image -> the PC's interface alone (files, outputs, the text of numbers), nothing
of the core. The PC's interface is what the core may ask of the machine; the PCs' own code
(src/pc and its folders) reaches the core only from the files that start a
program, and each PC keeps to its own folder and what the PCs share (the port
trap runs lpt1200 against the simulator's models, so it may use those).

Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

PC_INTERFACE = {"pc/pc.hpp", "pc/files.hpp", "pc/outputs.hpp", "pc/text.hpp"}
CORE = ("cli", "device", "image", "link")

# What each folder may include besides itself.
ALLOWED = {
    "cli": {"device", "image", "link"} | PC_INTERFACE,
    "device": {"link"},
    "link": PC_INTERFACE,
    "image": PC_INTERFACE,
    "pc": {"pc"},
    "pc/sim": {"pc"},
    "pc/linux": {"pc"},
    "pc/trap": {"pc", "pc/sim"},
}

# The files that start a program: its main, its run, its option table, and
# what both programs do at the start.
PROGRAM_FILES = {
    "pc/program_start.hpp",
    "pc/linux/main.cpp",
    "pc/sim/main.cpp",
    "pc/sim/sim_program.cpp",
    "pc/sim/sim_options.cpp",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """'cli', 'device', ..., 'pc' for src/pc's own files, 'pc/sim' for its folders."""
    parts = path.split("/")
    if parts[0] == "pc" and len(parts) > 2:
        return "pc/" + parts[1]
    return parts[0]


def allowed(source, header):
    here = folder_of(source)
    there = folder_of(header)
    if there == here or header in ALLOWED[here] or there in ALLOWED[here]:
        return True
    if not here.startswith("pc"):
        return False
    return source in PROGRAM_FILES and there in CORE


def main():
    src = os.path.join(sys.argv[1], "src")
    wrong = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(root, name)
            source = os.path.relpath(path, src)
            if folder_of(source) not in ALLOWED:
                wrong.append(f"{source}: in no layer this check knows")
                continue
            with open(path, encoding="utf-8") as f:
                for header in INCLUDE.findall(f.read()):
                    if not allowed(source, header):
                        wrong.append(f"{source} includes {header}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
