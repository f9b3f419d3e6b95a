#!/usr/bin/env python3
"""Runs the README's examples as a new user would and compares what they
print with what the README shows.

Every fenced block whose lines start with "$ " is a sequence of commands,
each followed by its output; "echo $?" shows the status of the command
before it. Blocks that leave lines out ("...") are illustrations and are
skipped. The commands run in a scratch directory laid out like the source
tree after the Quick start: examples/ from the source, build/ holding the
built lpt1200-sim, and a chip already programmed by the Quick start.

Usage: check_readme.py README SOURCE_DIR LPT1200_SIM
"""
import os
import re
import subprocess
import sys
import tempfile


def command_blocks(text):
    for block in re.findall(r"```\n(.*?)```", text, re.S):
        lines = block.split("\n")
        if not any(line.startswith("$ ") for line in lines) or "..." in block.replace(" ... ", ""):
            continue
        commands = []
        for line in lines:
            if line.startswith("$ "):
                commands.append((line[2:], []))
            elif commands:
                commands[-1][1].append(line)
        yield commands


def main():
    readme, source, sim = sys.argv[1:4]
    text = open(readme, encoding="utf-8").read()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        os.mkdir(os.path.join(scratch, "build"))
        os.symlink(sim, os.path.join(scratch, "build", "lpt1200-sim"))
        subprocess.run(["examples/program.sh", "examples/blink.bin", "./build/lpt1200-sim",
                        "--chip", "build/demo.chip"], cwd=scratch, check=True,
                       stdout=subprocess.DEVNULL)
        status = 0
        for commands in command_blocks(text):
            for command, shown in commands:
                if command == "echo $?":
                    said = f"{status}\n"
                else:
                    run = subprocess.run(["bash", "-c", command], cwd=scratch,
                                         capture_output=True, text=True)
                    status = run.returncode
                    said = run.stdout + run.stderr
                if said.rstrip("\n") != "\n".join(shown).rstrip("\n"):
                    failures += 1
                    print(f"README shows for `{command}`:\n{chr(10).join(shown)}\n"
                          f"but it printed:\n{said}")
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
