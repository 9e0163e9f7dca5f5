"""Runs the tessary program on every hostile input (see hostile_inputs.py) through info, sheet
and frames, and checks that each run ends as expected within loose bounds on processor time and
peak memory, measured on the child process alone. The bounds are well above what a run takes
when the work follows the input's real content (refusals a fraction of a second, the long
animations under 3 s, all under 60 MB, on a busy 2-core machine under AddressSanitizer) and far
below what the inputs would cost otherwise (minutes and gigabytes).
Usage: python3 check_hostile_inputs.py TESSARY
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
from dataclasses import dataclass, field
from pathlib import Path

MAKER = Path(__file__).resolve().parent / "hostile_inputs.py"
COMMANDS = ("info", "sheet", "frames")


@dataclass
class Case:
    file: str
    outcome: str                 # "read": exit 0; "refused": exit 1 with Reason in the message
    reason: str = ""
    commands: tuple = COMMANDS
    seconds: float = 5.0         # processor time, user and system
    megabytes: int = 100         # peak resident memory
    disabled: str = ""           # why the case does not run yet


BUDGET = "--max-pixels"
CASES = [
    # A few hundred bytes declaring a canvas of hundreds of millions of pixels.
    Case("huge-screen.gif", "refused", BUDGET, seconds=1),
    Case("tall-screen.gif", "refused", BUDGET, seconds=1),
    # A screen and a frame of no size.
    Case("zero-height.gif", "refused", "invalid size", seconds=1),
    # Thousands of one-pixel frames, each a whole screen to compose and place.
    Case("many-screen-frames.gif", "refused", BUDGET, seconds=1),
    # Billions of pixels declared by frames with a row of data each.
    Case("declared-frames.apng", "refused", BUDGET, seconds=1),
    # Few pixels in very many rows.
    Case("thin-frames.apng", "refused", BUDGET, seconds=1),
    # A sheet above the pixel-count limit is refused before any frame is decoded.
    Case("sheet-too-large.apng", "refused", BUDGET, commands=("sheet",), seconds=1),
    # Inflating stops once the only row is complete, however much data follows.
    Case("zlib-bomb.png", "read", seconds=1),
    Case("frame-bomb.apng", "read", seconds=1),
    # Real work, but one frame at a time: holding every frame would add 128 MB. (Under
    # AddressSanitizer the program starts at some 40 MB.)
    Case("full-frames.apng", "read"),
    Case("many-full-frames.gif", "read"),
    # Every "restore previous" frame must not replay the animation from its start.
    # Its sheet of 4000 cells takes some 3 s under AddressSanitizer.
    Case("alternating-restore.gif", "read", seconds=10),
]


@dataclass
class Measured:
    code: int = -1
    seconds: float = 0.0
    megabytes: float = 0.0
    stderr: str = ""
    killed: bool = False


def environment():
    env = dict(os.environ)
    # Under AddressSanitizer, freed blocks wait in a quarantine of up to 256 MB, which would count
    # as the program's memory.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=8"]))
    return env


def run(tessary, arguments, folder, wall_limit=120):
    """Runs tessary and measures the child alone (wait4's resource usage)."""
    err_path = Path(folder) / "stderr.txt"
    with open(err_path, "wb") as err:
        child = subprocess.Popen([tessary] + arguments, cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=err, env=environment())
    result = Measured()
    # A hang is reported as such instead of holding up the whole test run.
    timer = threading.Timer(wall_limit, lambda: (setattr(result, "killed", True), child.send_signal(signal.SIGKILL)))
    timer.start()
    _, status, usage = os.wait4(child.pid, 0)
    timer.cancel()
    child.returncode = 0  # reaped above
    result.code = os.waitstatus_to_exitcode(status)
    result.seconds = usage.ru_utime + usage.ru_stime
    result.megabytes = usage.ru_maxrss / 1024
    result.stderr = err_path.read_text(errors="replace")
    return result


def arguments_for(command, file):
    if command == "sheet":
        return ["sheet", file, "-o", "out/sheet.png", "--force"]
    if command == "frames":
        return ["frames", file, "-o", "out/frames", "--force"]
    return ["info", file]


def main():
    tessary = str(Path(sys.argv[1]).resolve())
    failures = []
    with tempfile.TemporaryDirectory(prefix="tessary-hostile-") as folder:
        # Made by another process: a child's peak memory starts from the size of the process that
        # starts it, which must therefore stay small.
        subprocess.run([sys.executable, str(MAKER), folder], check=True)
        for case in CASES:
            if case.disabled:
                print(f"{case.file:26} disabled: {case.disabled}")
                continue
            for command in case.commands:
                got = run(tessary, arguments_for(command, case.file), folder)
                line = f"{case.file:26} {command:7} exit {got.code:3}  {got.seconds:6.2f} s  {got.megabytes:7.1f} MB"
                print(line)
                problems = []
                if got.killed:
                    problems.append("did not end within two minutes")
                expected_code = 0 if case.outcome == "read" else 1
                if got.code != expected_code:
                    problems.append(f"exit {got.code} instead of {expected_code}")
                if case.reason and case.reason not in got.stderr:
                    problems.append(f"the message does not mention {case.reason}")
                if "Sanitizer" in got.stderr or "runtime error" in got.stderr:
                    problems.append("sanitizer report")
                if got.seconds > case.seconds:
                    problems.append(f"{got.seconds:.2f} s of processor time, above {case.seconds} s")
                if got.megabytes > case.megabytes:
                    problems.append(f"{got.megabytes:.0f} MB of memory, above {case.megabytes} MB")
                if problems:
                    failures.append(f"{line}: {'; '.join(problems)}\n{got.stderr.strip()}")
    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
