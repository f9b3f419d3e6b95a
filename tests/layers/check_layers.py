#!/usr/bin/env python3
"""Fails on an #include that crosses the layers the wrong way, and on a core
file that names the PC behind the adapter driver.

The core's layers, each allowed only what is below it: cli -> device, image,
link and the PC's interface; device -> link; link -> the PC's interface;
image -> the PC's interface alone (files, outputs, the text of numbers), nothing
of the core. The PC's interface is what the core may ask of the machine: the
adapter driver (lines, clock, port table, break), the exit duties, files,
outputs, the text of numbers; the PCs' own code
(src/pc and its folders) never reaches the core, and each PC keeps to its own
folder and what the PCs share (the port trap runs lpt1200 against the
simulator's models, so it may use those and the simulator's options). Only the
programs' start-up (src/start) knows both the core and a PC.
The core's code (comments and strings aside) never names the 8254, the
interrupt vectors or the BIOS table: those stay behind the simulated PC's
driver, and the Linux driver has none of them.
The core's headers declare no mutable `extern` record: a run's state goes
down in its context, and what a layer keeps for itself stays in its own
files. The records not yet moved into a context are listed by name below,
each with why; a name listed that no header declares fails too, so the list
only shrinks.

Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

PC_INTERFACE = {
    "pc/adapter_driver.hpp",
    "pc/cable_row.hpp",
    "pc/exit_duties.hpp",
    "pc/files.hpp",
    "pc/line_input.hpp",
    "pc/outputs.hpp",
    "pc/text.hpp",
}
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
    "pc/trap": {"pc", "pc/sim", "start"},
    "start": {"cli", "device", "image", "link", "pc", "pc/sim", "pc/linux"},
}

# Mutable records a core header still declares `extern`: (header, name): why.
EXTERN_ALLOWED = {
    ("cli/options.hpp", "shared_options"):
        "the option rows' apply functions fill it while both programs' start-up parses",
}

# An `extern` declaration at namespace scope, and the name it declares.
EXTERN = re.compile(r'^extern\s+(?!"C")([^;(]*?)\b(\w+)\s*(?:\[[^\]]*\])?\s*;', re.M)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# What only a DOS program on a PC names: the 8254's ports and model, the
# interrupt vectors and their handlers, the BIOS table and the machine.
PC_NAMES = re.compile(
    r"\b(PIT_\w+|pit8254|pit_\w+|INT_TIMER_TICK|INT_CTRL_BREAK|int_handler|vector_get|"
    r"vector_set|vector_table\w*|timer_hook|lpt_base_table|lpt_extended_registers|port_in|"
    r"port_out|pc_machine|pc_install|pc_board)\b")
COMMENTS_AND_STRINGS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\])+\'', re.S)


def folder_of(path):
    """'cli', 'device', ..., 'pc' for src/pc's own files, 'pc/sim' for its folders."""
    parts = path.split("/")
    if parts[0] == "pc" and len(parts) > 2:
        return "pc/" + parts[1]
    return parts[0]


def allowed(source, header):
    here = folder_of(source)
    there = folder_of(header)
    return there == here or header in ALLOWED[here] or there in ALLOWED[here]


def mutable(declared):
    """True unless the declaration is `const T` with every pointer in it const too."""
    if not declared.startswith("const "):
        return True
    return re.search(r"\*(?!\s*const\b)", declared) is not None


def extern_records(source, code, seen, wrong):
    """Each mutable extern record `source` declares that the list does not allow."""
    for m in EXTERN.finditer(code):
        if not mutable(m.group(1).strip()):
            continue
        seen.add((source, m.group(2)))
        if (source, m.group(2)) not in EXTERN_ALLOWED:
            wrong.append(f"{source} declares the mutable extern record {m.group(2)}: "
                         "pass it in its layer's context, or keep it in the layer's own files")


def main():
    src = os.path.join(sys.argv[1], "src")
    wrong = []
    externs_seen = set()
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
                text = f.read()
            for header in INCLUDE.findall(text):
                if not allowed(source, header):
                    wrong.append(f"{source} includes {header}")
            if folder_of(source) in CORE:
                code = COMMENTS_AND_STRINGS.sub(" ", text)
                for name in sorted(set(m.group(1) for m in PC_NAMES.finditer(code))):
                    wrong.append(f"{source} names {name}, which the adapter driver hides")
                if source.endswith(".hpp"):
                    extern_records(source, code, externs_seen, wrong)
    for header, name in sorted(set(EXTERN_ALLOWED) - externs_seen):
        wrong.append(f"{header}: {name} is allowed as an extern record but no longer declared: "
                     "take it off the list")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
