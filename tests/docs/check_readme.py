#!/usr/bin/env python3
"""Runs the README's examples as a new user would and compares what they
print with what the README shows.

Every fenced block whose lines start with "$ " is a sequence of commands,
each followed by its output; "echo $?" shows the status of the command
before it. Blocks that leave lines out ("...") are illustrations and are
skipped. The commands run in a scratch directory laid out like the source
tree after the Quick start: examples/ from the source and build/ holding the
built lpt1200-sim. The Quick start's own run of the example (its command
after the build) programs the chip first, and what it prints is compared with
what the Quick start shows; its second command, the one that builds and runs
every test, must be the one CI runs as the README's (.ci/run).

With simulator options after LPT1200_SIM, every run of the simulator also
gets them and --log; the chip's lines are kept apart from what the run
prints, and a timing violation or loss of step in them is a failure too,
but for the examples that break the chip's rules on purpose: those with a
fault option, and those with a slow chip clock and no --sck-delay.

Usage: check_readme.py README SOURCE_DIR LPT1200_SIM [SIM_OPTION...]
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# A line of the chip's log: its virtual time, then what happened.
LOG_LINE = r"^ *[0-9]+\.[0-9]{6} ms  "

WRAPPER = """#!/bin/bash
err=$(mktemp)
{sim} --log {options} "$@" 2>"$err"
status=$?
grep -E '{line}' "$err" >>{log}
grep -vE '{line}' "$err" >&2
rm -f "$err"
exit $status
"""


def install_sim(path, sim, options, log):
    """build/lpt1200-sim: the simulator itself, or with options a script that
    runs it with them and files its log lines in `log`."""
    if not options:
        os.symlink(sim, path)
        return
    with open(path, "w", encoding="utf-8") as script:
        script.write(WRAPPER.format(sim=shlex.quote(sim), options=shlex.join(options),
                                    line=LOG_LINE, log=shlex.quote(log)))
    os.chmod(path, 0o755)


FAULTS = ("--short-sck-after", "--pull-chip-after", "--slow-chip", "--chip-supply")


def breaks_rules(command):
    words = shlex.split(command)
    return any(word.split("=")[0] in FAULTS for word in words) or (
        "--chip-clock" in words and "--sck-delay" not in words)


def log_failures(log):
    """The lines of the chip's log since it was last emptied that tell of a
    broken rule; the log is emptied for the next command."""
    if not os.path.exists(log):
        return []
    with open(log, encoding="utf-8") as lines:
        found = [line.rstrip("\n") for line in lines
                 if "timing violation" in line or "out of step" in line]
    os.remove(log)
    return found


def quick_start_blocks(text):
    """The Quick start's indented blocks, each as its text."""
    section = text.split("\n## Quick start\n", 1)[1].split("\n## ", 1)[0]
    return [block for block in re.findall(r"(?:^    .*\n|^\n)+", section, re.M)
            if block.strip()]


def quick_start(text):
    """The Quick start's run of the example, the part of its command after the
    build, and the lines the README shows it printing: its first two indented
    blocks."""
    blocks = quick_start_blocks(text)
    command = blocks[0].strip().split(" && ")[-1]
    shown = [line[4:] for line in blocks[1].strip("\n").split("\n")]
    return command, shown


def test_command_problem(text, source):
    """Why the Quick start's test command (its third block) is not the one
    .ci/run gives as the README's; None when it is."""
    blocks = quick_start_blocks(text)
    if len(blocks) < 3:
        return "the Quick start has no test command"
    command = blocks[2].strip()
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as ci:
        lines = ci.read().split("\n")
    marker = "# The README's test command."
    if marker not in lines:
        return ".ci/run does not say which is the README's test command"
    ran = lines[lines.index(marker) + 1].strip()
    if ran != command:
        return f"the Quick start's test command is\n{command}\nbut .ci/run runs\n{ran}"
    return None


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
    options = sys.argv[4:]
    text = open(readme, encoding="utf-8").read()
    failures = 0
    problem = test_command_problem(text, source)
    if problem:
        failures += 1
        print(problem)
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "chip.log")
        os.symlink(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        os.mkdir(os.path.join(scratch, "build"))
        install_sim(os.path.join(scratch, "build", "lpt1200-sim"), sim, options, log)
        command, shown = quick_start(text)
        run = subprocess.run(["bash", "-c", command], cwd=scratch, capture_output=True, text=True)
        if run.returncode != 0 or run.stdout.strip("\n") != "\n".join(shown):
            failures += 1
            print(f"the Quick start shows for `{command}`:\n{chr(10).join(shown)}\n"
                  f"but it printed (status {run.returncode}):\n{run.stdout}{run.stderr}")
        for line in log_failures(log):
            failures += 1
            print(f"with {shlex.join(options)}, the Quick start: the chip saw {line}")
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
                broken = log_failures(log)
                if options and not breaks_rules(command):
                    for line in broken:
                        failures += 1
                        print(f"with {shlex.join(options)}, `{command}`: the chip saw {line}")
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
