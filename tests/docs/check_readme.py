#!/usr/bin/env python3
"""Runs the examples of the README, the user's guide and the simulator's
document as a new user would, in that order, and compares what they print
with what the documents show.

Every fenced block whose lines start with "$ " is a sequence of commands,
each followed by its output; "echo $?" shows the status of the command
before it, and a line of only "..." stands for any number of lines. A "$ "
line outside a fenced block would not be run, and is a failure. The
commands run in a scratch directory laid out like the source tree after the
README's Quick start: examples/ from the source and build/ holding the built
lpt1200-sim. The Quick start's own run of the example (its command after the
build) programs the chip first, and what it prints is compared with what the
Quick start shows; its second command, the one that builds and runs every
test, must be the one CI runs as the README's (.ci/run).

Every relative link of the three documents, of docs/DEVELOPING.md and of
examples/README.md must name a file of the source tree, and a link's
#fragment a heading of the document it points into.

With simulator options after LPT1200_SIM, every run of the simulator also
gets them and --log; the chip's lines are kept apart from what the run
prints, and a timing violation or loss of step in them is a failure too,
but for the examples that break the chip's rules on purpose: those with a
fault option, those with a slow chip clock and no --sck-delay, and the
clock searches (diagnose, --sck-delay auto). What the clock searches and
the chip's log print depends on the port's speed, and is compared only
without options.

Usage: check_readme.py SOURCE_DIR LPT1200_SIM [SIM_OPTION...]
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# The documents, in the order their examples run on one scratch tree.
DOCUMENTS = ("README.md", "docs/guide.md", "docs/simulator.md")
# Documents with links to check but no examples.
LINKED = ("docs/DEVELOPING.md", "examples/README.md")

# The settings a user's environment or config file would give the runs: the
# examples run without them, as on a new user's machine.
USER_SETTINGS = ("LPT1200_PORT", "LPT1200_PART", "LPT1200_CABLE", "LPT1200_SCK_DELAY")


def clean_environment(scratch):
    env = {name: value for name, value in os.environ.items() if name not in USER_SETTINGS}
    env["XDG_CONFIG_HOME"] = "/nonexistent/lpt1200-docs"
    # An example that names no chip file uses the default one: the scratch
    # folder's own, not the user's, which another run may hold.
    env["XDG_STATE_HOME"] = os.path.join(scratch, "state")
    return env


# A line of the chip's log: its virtual time, then what happened; in a batch
# on several ports, its port in front ("LPT2: ").
LOG_LINE = r"^([0-9A-Za-z]+: )? *[0-9]+\.[0-9]{6} ms  "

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


FAULTS = ("--short-sck-after", "--pull-chip-after", "--lose-sck-after", "--flip-miso-after",
          "--miso-low", "--stray-sck", "--slow-chip", "--chip-supply")


def searches_clock(words):
    """diagnose and --sck-delay auto try delays too short for the chip on
    purpose, and what they find depends on the port's speed."""
    return "diagnose" in words or any(
        word == "--sck-delay" and following == "auto" for word, following in zip(words, words[1:]))


def breaks_rules(command):
    words = shlex.split(command)
    return any(word.split("=")[0] in FAULTS for word in words) or searches_clock(words) or (
        "--chip-clock" in words and "--sck-delay" not in words)


def depends_on_port_time(command):
    """Whether what a command prints depends on the port's access time: the
    clock searches, and the chip's log (--log, or a .log file it went to),
    whose lines are stamped with the run's virtual time; with simulator
    options the log is the wrapper's besides."""
    words = shlex.split(command)
    return searches_clock(words) or "--log" in words or any(word.endswith(".log") for word in words)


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


FENCE = re.compile(r"^( *)```")


def fenced_blocks(text):
    """Each fenced block's lines, its fence's indentation taken off, with the
    number of its first line; and the numbers of the lines outside them."""
    blocks, outside = [], []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            outside.append(i + 1)
            i += 1
            continue
        indent = len(fence.group(1))
        start, i = i + 1, i + 1
        while i < len(lines) and not FENCE.match(lines[i]):
            i += 1
        blocks.append((start + 1, [line[indent:] for line in lines[start:i]]))
        i += 1
    return blocks, outside


def command_blocks(text):
    """Each fenced block with "$ " lines, as its first line's number and its
    commands, each with the lines shown after it."""
    for number, lines in fenced_blocks(text)[0]:
        if not any(line.startswith("$ ") for line in lines):
            continue
        commands = []
        for line in lines:
            if line.startswith("$ "):
                commands.append((line[2:], []))
            elif commands:
                commands[-1][1].append(line)
        yield number, commands


def unrun_commands(text):
    """The numbers of the lines that show a "$ " command outside a fenced
    block, where it would not be run."""
    lines = text.split("\n")
    return [n for n in fenced_blocks(text)[1] if lines[n - 1].lstrip().startswith("$ ")]


def matches(said, shown):
    """Whether the lines printed are those shown, a line "..." standing for
    any number of lines."""
    if not shown:
        return not said
    if shown[0] == "...":
        return any(matches(said[k:], shown[1:]) for k in range(len(said) + 1))
    return bool(said) and said[0] == shown[0] and matches(said[1:], shown[1:])


def lines_of(text):
    text = text.rstrip("\n")
    return text.split("\n") if text else []


def heading_anchor(heading):
    """The fragment a heading is linked by: GitHub's, lower case, spaces as
    hyphens, punctuation but hyphens and underscores left out."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(text):
    return {heading_anchor(line.lstrip("#")) for line in text.split("\n")
            if re.match(r"^#{1,6} ", line)}


def link_problems(document, text, source):
    """The relative links of a document that name no file of the source tree,
    or no heading of the document they point into."""
    problems = []
    here = os.path.dirname(os.path.join(source, document))
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        file = os.path.normpath(os.path.join(here, path)) if path else os.path.join(source, document)
        if not os.path.exists(file):
            problems.append(f"{document}: the link ({target}) names no file")
            continue
        if fragment and file.endswith(".md"):
            with open(file, encoding="utf-8") as linked:
                if fragment not in anchors(linked.read()):
                    problems.append(f"{document}: the link ({target}) names no heading there")
    return problems


def run_document(document, text, scratch, options, log):
    """Runs a document's command blocks; the number of commands and the
    number of failures."""
    failures = 0
    status = 0
    count = 0
    for number, commands in command_blocks(text):
        for command, shown in commands:
            count += 1
            if command == "echo $?":
                said = f"{status}\n"
            else:
                run = subprocess.run(["bash", "-c", command], cwd=scratch,
                                     capture_output=True, text=True, env=clean_environment(scratch))
                status = run.returncode
                said = run.stdout + run.stderr
            compared = not (options and depends_on_port_time(command))
            if compared and not matches(lines_of(said), lines_of("\n".join(shown))):
                failures += 1
                print(f"{document}:{number} shows for `{command}`:\n{chr(10).join(shown)}\n"
                      f"but it printed:\n{said}")
            broken = log_failures(log)
            if options and not breaks_rules(command):
                for line in broken:
                    failures += 1
                    print(f"with {shlex.join(options)}, {document}:{number} `{command}`: "
                          f"the chip saw {line}")
    return count, failures


def main():
    # Absolute, since the examples run in a scratch folder whose
    # build/lpt1200-sim may be a script that calls this one.
    source, sim = sys.argv[1], os.path.abspath(sys.argv[2])
    options = sys.argv[3:]
    texts = {}
    for document in DOCUMENTS:
        with open(os.path.join(source, document), encoding="utf-8") as file:
            texts[document] = file.read()
    failures = 0
    readme = texts[DOCUMENTS[0]]
    problem = test_command_problem(readme, source)
    if problem:
        failures += 1
        print(problem)
    for document, text in texts.items():
        for number in unrun_commands(text):
            failures += 1
            print(f"{document}:{number}: a $ command outside a fenced block, which is not run")
    for document in DOCUMENTS + LINKED:
        with open(os.path.join(source, document), encoding="utf-8") as file:
            for problem in link_problems(document, file.read(), source):
                failures += 1
                print(problem)
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "chip.log")
        os.symlink(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        os.mkdir(os.path.join(scratch, "build"))
        install_sim(os.path.join(scratch, "build", "lpt1200-sim"), sim, options, log)
        command, shown = quick_start(readme)
        run = subprocess.run(["bash", "-c", command], cwd=scratch, capture_output=True, text=True,
                             env=clean_environment(scratch))
        if run.returncode != 0 or run.stdout.strip("\n") != "\n".join(shown):
            failures += 1
            print(f"the Quick start shows for `{command}`:\n{chr(10).join(shown)}\n"
                  f"but it printed (status {run.returncode}):\n{run.stdout}{run.stderr}")
        for line in log_failures(log):
            failures += 1
            print(f"with {shlex.join(options)}, the Quick start: the chip saw {line}")
        for document, text in texts.items():
            count, failed = run_document(document, text, scratch, options, log)
            print(f"{document}: {count} commands")
            failures += failed
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
