"""Plays the soak's plan against Tallowick under Wine and checks the result.

Run by scripts/soak inside a private Wine session (tests/harness/wine-session.sh):
    python3 soak_run.py LINES RUN_DIR BUILD_DIR WINE_LOADER

Every process started here is ended here, by its own pid. The simulated game
waits at each `hold` for a line on its standard input and says so on its
standard output; the driver answers one command a line (`driver serve`). So
the player's steps follow the game and the read-out, never the clock.
"""

import os
import queue
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak_plan import build_plan  # noqa: E402

BASE_NAME = "长夜"
STOP_CAPTION = "停止记录"
START_CAPTION = "开始记录"
NOT_RUNNING = "游戏尚未运行"
RUNNING = "游戏已运行"
HOLDING = "Pal5.exe: holding"
WAIT_MS = 20000


def hex_of(text):
    return "hex:" + text.encode("gbk").hex().upper()


def say(message):
    print("soak: " + message, flush=True)


class SoakError(Exception):
    pass


class Driver:
    """One `driver serve` process for the whole run."""

    def __init__(self, wine, exe):
        self.process = subprocess.Popen([wine, exe, "--timeout", str(WAIT_MS), "serve"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.errors = queue.Queue()
        threading.Thread(target=self._drain_errors, daemon=True).start()

    def _drain_errors(self):
        for line in self.process.stderr:
            self.errors.put(line.decode("utf-8", "replace").rstrip())

    def last_error(self):
        text = ""
        while not self.errors.empty():
            text = self.errors.get()
        return text

    def run(self, *words):
        self.process.stdin.write((" ".join(words) + "\n").encode("ascii"))
        self.process.stdin.flush()
        output = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SoakError("the driver ended")
            line = line.decode("ascii", "replace").rstrip("\r\n")
            if line.startswith("= "):
                return int(line[2:]), output
            output.append(line)

    def text(self, control):
        status, output = self.run("text", control)
        if status != 0 or not output or not output[0].startswith("hex:"):
            raise SoakError(f"cannot read {control}: {self.last_error()}")
        return bytes.fromhex(output[0][4:]).decode("gbk", "replace")

    def wait_text(self, control, text):
        status, _ = self.run("wait", control, hex_of(text))
        return status == 0

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Game:
    """One simulated game process, playing one scenario file."""

    def __init__(self, wine, exe, scenario):
        self.process = subprocess.Popen([wine, exe, scenario], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode("utf-8", "replace").rstrip())
        self.lines.put(None)

    def wait_hold(self):
        while True:
            try:
                line = self.lines.get(timeout=60)
            except queue.Empty:
                raise SoakError("the game did not reach its next hold")
            if line is None:
                raise SoakError("the game ended before its next hold")
            if line.startswith(HOLDING):
                return
            if "Pal5.exe:" in line and "build" not in line:
                raise SoakError("the game says: " + line)

    def release(self):
        self.process.stdin.write(b"\n")
        self.process.stdin.flush()

    def wait_exit(self):
        self.process.wait(timeout=60)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def procstat(wine, exe, linux_pid):
    """Tallowick's figures: what Windows' calls give under Wine (tools/procstat),
    and, for what Wine does not give for another process, the same figures
    from the Linux process that runs it."""
    result = subprocess.run([wine, exe, "--name", "Tallowick.exe"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise SoakError("procstat: " + result.stderr.strip())
    fields = {"wall": time.monotonic()}
    for word in result.stdout.split()[1:]:
        key, _, value = word.partition("=")
        fields[key] = int(value)
    # CPU time of all the process's threads, ended ones included (GetProcessTimes
    # across processes under Wine counts only some of them).
    with open(f"/proc/{linux_pid}/stat") as f:
        stat = f.read().rsplit(")", 1)[1].split()
    fields["linux_cpu_ms"] = (int(stat[11]) + int(stat[12])) * 1000 // os.sysconf("SC_CLK_TCK")
    # Private bytes as Wine itself counts them for its own process (anonymous
    # resident memory and swap); across processes it answers 0.
    private = 0
    with open(f"/proc/{linux_pid}/status") as f:
        for line in f:
            if line.startswith(("RssAnon:", "VmSwap:")):
                private += int(line.split()[1])
    fields["linux_private_kib"] = private
    return fields


def describe_sample(sample):
    return (f"CPU {sample['linux_cpu_ms']} ms (Wine's GetProcessTimes: {sample['cpu_ms']}), private "
            f"{sample['linux_private_kib']} KiB (Wine's PrivateUsage: {sample['private_kib']}), working set "
            f"{sample['working_set_kib']} KiB, handles {sample['handles_listed']} (GetProcessHandleCount: "
            f"{sample['handles']}), GDI {sample['gdi']}, USER {sample['user']}")


def parse_sections(data):
    """Section names of a recording file in order, and each section's bytes."""
    names, bodies = [], []
    for line in data.split(b"\r\n"):
        if line.startswith(b"[") and line.endswith(b"]"):
            names.append(line[1:-1].decode("ascii", "replace"))
            bodies.append(line + b"\r\n")
        elif bodies:
            bodies[-1] += line + b"\r\n"
    return names, bodies


def hand_edited(data, key, new_text):
    """The file as an editor saves it after a translator fixed one line: blank
    lines between sections and blanks around '='."""
    out = []
    section = None
    for line in data.split(b"\r\n"):
        if not line:
            continue
        if line.startswith(b"["):
            if out:
                out.append(b"")
            section = line[1:-1].decode("ascii", "replace")
            out.append(line)
        elif section == key and line.startswith(b"c="):
            out.append(b"c = " + new_text.encode("gbk"))
        elif line.startswith(b"s="):
            out.append(b"s = " + line[2:])
        else:
            out.append(line)
    return b"\r\n".join(out) + b"\r\n\r\n"


def main():
    lines, run_dir, build_dir, wine = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    started = time.monotonic()
    plan = build_plan(lines)

    # Tallowick beside its two tables and the scenarios.
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    shutil.copy(os.path.join(build_dir, "Tallowick.exe"), run_dir)
    with open(os.path.join(run_dir, "lines.tsv"), "w", encoding="utf-8") as f:
        f.write(plan.lines_tsv())
    with open(os.path.join(run_dir, "names.tsv"), "w", encoding="utf-8") as f:
        f.write(plan.names_tsv())
    tabletool = os.path.join(build_dir, "tools/tabletool/tabletool.exe")
    for table, source, extra in (("对白编号.dat", "lines.tsv", ["--key", "float"]), ("人名编号.dat", "names.tsv", [])):
        subprocess.run([wine, tabletool, "build", os.path.join(run_dir, table), os.path.join(run_dir, source)] + extra,
                       check=True, stdout=subprocess.DEVNULL)
    scenarios = []
    for index, segment in enumerate(plan.segments):
        path = os.path.join(run_dir, f"game{index + 1}.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"# The soak's game process {index + 1} of {len(plan.segments)}.\n")
            f.write("".join(text for text, _ in segment))
        scenarios.append(path)
    expected = plan.expected_bytes()
    with open(os.path.join(run_dir, "expected.ini"), "wb") as f:
        f.write(expected)
    recording = os.path.join(run_dir, BASE_NAME + "-提取.ini")
    say(f"plan: {plan.shown_lines} lines shown by {len(plan.segments)} game processes, "
        f"{len(plan.sections)} sections expected ({len(expected)} bytes)")

    game_exe = os.path.join(build_dir, "tools/fakegame/builds/row1/Pal5.exe")
    procstat_exe = os.path.join(build_dir, "tools/procstat/procstat.exe")
    tallowick = subprocess.Popen([wine, os.path.join(run_dir, "Tallowick.exe")])
    driver = Driver(wine, os.path.join(build_dir, "tools/driver/driver.exe"))
    game = None
    readout_misses = []
    first_sample_at = max(plan.warmup_lines + 1, min(500, round(lines * 0.05)))
    first_sample = end_sample = None
    shown = 0
    play_started = None
    try:
        status, _ = driver.run("set", "edit1", hex_of(BASE_NAME))
        if status != 0:
            raise SoakError("cannot name the recording: " + driver.last_error())
        for index, segment in enumerate(plan.segments):
            game = Game(wine, game_exe, scenarios[index])
            for _, action in segment:
                kind = action[0]
                if kind == "end":
                    break
                if kind == "exited":
                    game.wait_exit()
                    deadline = time.monotonic() + 30
                    while driver.text("status") != NOT_RUNNING:
                        if time.monotonic() > deadline:
                            raise SoakError("Tallowick did not notice that the game ended")
                        time.sleep(0.1)
                    game = None
                    break
                game.wait_hold()
                if kind == "attached":
                    deadline = time.monotonic() + 30
                    while not driver.text("status").startswith(RUNNING):
                        if time.monotonic() > deadline:
                            raise SoakError("Tallowick did not find the game")
                        time.sleep(0.1)
                    if play_started is None:
                        play_started = time.monotonic()
                elif kind == "start":
                    if driver.run("click", "button1")[0] != 0 or not driver.wait_text("button1", STOP_CAPTION):
                        raise SoakError("recording did not start: " + driver.last_error())
                    if not driver.wait_text("edit2", action[1]):
                        readout_misses.append("the line on screen when recording started")
                elif kind == "stop":
                    if driver.run("click", "button1")[0] != 0 or not driver.wait_text("button1", START_CAPTION):
                        raise SoakError("recording did not stop: " + driver.last_error())
                elif kind == "discard":
                    if driver.run("click", "button2")[0] != 0 or not driver.wait_text("edit2", ""):
                        raise SoakError("删除该句停止记录 did not withdraw the line: " + driver.last_error())
                    if not driver.wait_text("button1", START_CAPTION):
                        raise SoakError("删除该句停止记录 did not stop recording")
                elif kind == "rewrite":
                    with open(recording, "rb") as f:
                        data = f.read()
                    with open(recording, "wb") as f:
                        f.write(hand_edited(data, action[1], action[2]))
                    say(f"another program rewrote the recording ({len(data)} bytes), fixing line {action[1]}")
                elif kind == "line":
                    shown += 1
                    if action[1] is not None and not driver.wait_text("edit2", action[1]):
                        readout_misses.append(str(action[2]))
                        say(f"line {action[2]} was not shown")
                    if shown == first_sample_at:
                        first_sample = procstat(wine, procstat_exe, tallowick.pid)
                        say(f"sample after {shown} lines: " + describe_sample(first_sample))
                    elif shown % max(1, lines // 10) == 0:
                        sample = procstat(wine, procstat_exe, tallowick.pid)
                        say(f"after {shown} lines ({time.monotonic() - started:.0f} s): " + describe_sample(sample))
                game.release()
        end_sample = procstat(wine, procstat_exe, tallowick.pid)
        say(f"sample after {shown} lines: " + describe_sample(end_sample))
        play_seconds = time.monotonic() - play_started
        if driver.run("click", "button1")[0] != 0 or not driver.wait_text("button1", START_CAPTION):
            raise SoakError("recording did not stop at the end")
        driver.run("close")
        tallowick.wait(timeout=30)
    finally:
        if game is not None:
            game.end()
        driver.stop()
        if tallowick.poll() is None:
            tallowick.kill()
        tallowick.wait()

    # The recording against the plan.
    with open(recording, "rb") as f:
        actual = f.read()
    expected_names, expected_bodies = parse_sections(expected)
    actual_names, actual_bodies = parse_sections(actual)
    actual_set = set(actual_names)
    lost = [name for name in expected_names if name not in actual_set]
    doubled = sorted({name for name in actual_names if actual_names.count(name) > 1}) if len(actual_names) != len(
        actual_set) else []
    differing = sum(1 for a, b in zip(actual, expected) if a != b) + abs(len(actual) - len(expected))
    if differing:
        expected_by_name = dict(zip(expected_names, expected_bodies))
        wrong = [n for n, body in zip(actual_names, actual_bodies) if expected_by_name.get(n) != body]
        say(f"sections that differ: {', '.join(wrong[:10])}{' ...' if len(wrong) > 10 else ''}")
        extra = [n for n in actual_names if n not in expected_by_name]
        if extra:
            say(f"sections not in the plan: {', '.join(extra[:10])}")
    if os.path.exists(recording + ".new"):
        say("a half-written replacement file was left beside the recording")
        differing = differing or 1
    say(f"{len(actual)} bytes recorded, {len(expected)} expected; {len(readout_misses)} read-out checks failed")
    say(f"played {shown} lines in {play_seconds:.0f} s ({1000 * play_seconds / max(1, shown):.0f} ms a line); "
        f"whole run {time.monotonic() - started:.0f} s")

    seconds = end_sample["wall"] - first_sample["wall"]
    cpu_ms = end_sample["linux_cpu_ms"] - first_sample["linux_cpu_ms"]
    cpu = 100.0 * cpu_ms / (1000.0 * seconds) if seconds > 0 else 0.0

    def gui(key):
        if first_sample[key] < 0 and end_sample[key] < 0:
            return "not given under Wine"
        return f"{first_sample[key]}→{end_sample[key]}"
    say(f"working set {first_sample['working_set_kib']}→{end_sample['working_set_kib']} KiB; GDI objects "
        f"{gui('gdi')}; USER objects {gui('user')}; between the samples {seconds:.0f} s and {cpu_ms} ms of CPU")

    def grew(key):
        # A figure the system does not give (-1, GDI and USER objects under
        # Wine) cannot be said to have grown.
        if first_sample[key] < 0 or end_sample[key] < 0:
            return False
        return end_sample[key] > first_sample[key] * 1.05

    failed = (lost or doubled or differing or readout_misses or grew("linux_private_kib") or grew("handles_listed") or
              grew("gdi") or grew("user"))
    print(f"soak: {lines} lines, {len(lost)} lost, {len(doubled)} doubled, {differing} bytes differ; "
          f"CPU {cpu:.1f}% of a core; memory {first_sample['linux_private_kib']}→{end_sample['linux_private_kib']} KiB; "
          f"handles {first_sample['handles_listed']}→{end_sample['handles_listed']}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except SoakError as error:
        print(f"soak: failed: {error}", flush=True)
        sys.exit(1)
