"""The soak's plan: one long evening of play, as scenario files for the
simulated game (tools/fakegame), the lookup tables' sources, the steps a
player takes at the game's holds, and the recording file those steps must
leave behind, byte for byte.

The expected file is worked out by a model of what Tallowick records: a line
is recorded when its number is above 50000 and differs from the last recorded
one, recording is on and the game is attached; a number missing from the line
table gets the table's record 1, a name number missing from the name table the
name of record 1; a line recorded again keeps its section and gets its values
replaced; 删除该句停止记录 blanks the last recorded line; starting a recording
records the line on screen again.
"""

import random

# The name table: record 1 is what a missing name number gets.
NARRATOR = "旁白"
NAMES_IN_TABLE = list(range(101, 161))
NAMES_MISSING = list(range(190, 200))
# The line table's record 1, what a missing line number gets.
UNRECORDED_TEXT = "（此句未收录）"

# Characters of the generated texts: common GB2312 ones, punctuation, ASCII,
# and GBK characters whose second byte is '[' or ']' (a writer or reader that
# does not scan GBK character by character would trip over them).
# Wine caches the glyph of every character its read-out has painted, in the
# tool's own memory; a script of a few hundred characters lets that cache fill
# during the warm-up, so the samples show the tool's memory, not the cache's.
_HANZI = random.Random(7).sample([bytes([lead, trail]).decode("gbk") for lead in range(0xB0, 0xD8)
                                  for trail in range(0xA1, 0xFF) if not (lead == 0xD7 and trail > 0xF9)], 400)
_TRICKY = [bytes([lead, trail]).decode("gbk") for lead in (0x81, 0x8C, 0x95, 0x9F) for trail in (0x5B, 0x5D)]
_PUNCTUATION = ["，", "。", "！", "？", "……", "、", "“", "”"]


def _text(rng, length):
    parts = []
    for _ in range(length):
        roll = rng.random()
        if roll < 0.86:
            parts.append(rng.choice(_HANZI))
        elif roll < 0.93:
            parts.append(rng.choice(_PUNCTUATION))
        elif roll < 0.97:
            parts.append(rng.choice(_TRICKY))
        else:
            parts.append(rng.choice("ABCxyz019 ;=[]"))
    text = "".join(parts).strip()
    return text or rng.choice(_HANZI)


def readout(speaker, text):
    """What Tallowick's read-out shows for a recorded line."""
    return speaker + "：\r\n" + text


class Plan:
    def __init__(self, lines, seed=20260613, hold_ms=(0, 40, 80)):
        self.rng = random.Random(seed)
        self.line_count = lines
        self.hold_ms = hold_ms
        self.names = {1: NARRATOR}
        for number in NAMES_IN_TABLE:
            self.names[number] = _text(self.rng, self.rng.randint(2, 4))
        self.lines = {1: UNRECORDED_TEXT}
        # Line numbers the game may show, in table order; every 29th is left
        # out of the table.
        self.line_numbers = [50001 + i for i in range(lines)]
        self.missing_lines = {n for n in self.line_numbers if n % 29 == 7}
        for n in self.line_numbers:
            if n not in self.missing_lines:
                long_text = self.rng.random() < 0.02
                self.lines[n] = _text(self.rng, self.rng.randint(60, 200) if long_text else self.rng.randint(4, 30))
        self.segments = []   # one scenario (list of beats) per game process
        self.sections = {}   # the expected recording: section name -> [speaker, text], in order
        self.shown_lines = 0
        self.warmup_lines = 0  # lines shown before the play that is measured

    # --- the tables' sources -------------------------------------------------

    @staticmethod
    def _tsv(rows):
        out = []
        for number, text in rows:
            escaped = text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            out.append(f"{number}\t{escaped}\n")
        return "".join(out)

    def lines_tsv(self):
        return self._tsv(sorted(self.lines.items()))

    def names_tsv(self):
        return self._tsv(sorted(self.names.items()))

    # --- what the recording must hold ---------------------------------------

    def expected_bytes(self):
        out = []
        for name, (speaker, text) in self.sections.items():
            out.append(f"[{name}]\r\ns={speaker}\r\nc={text}\r\n")
        return "".join(out).encode("gbk")


def build_plan(lines, seed=20260613):
    """Generates the whole evening. Returns the Plan, whose `segments` hold,
    per game process, a list of beats (scenario text up to a hold, and what
    the player does at that hold)."""
    plan = Plan(lines, seed)
    rng = plan.rng
    model = _Model(plan)

    restarts = max(2, lines // 2000)
    segment_ends = sorted(rng.sample(range(lines // 10, lines - lines // 20), restarts))
    stops = max(2, lines // 1000)
    stop_points = sorted(rng.sample(range(lines // 20, lines - 10), stops))
    rewrite_at = lines // 2 + 3
    scene_every = 97
    roster_every = 151
    next_scene = scene_every
    next_roster = roster_every

    next_new = 0       # index into plan.line_numbers of the next new line
    segment_index = 0
    model.start_segment(first=True)
    # Once at the very start: recording started and withdrawn before any line,
    # which leaves a section [-1] with empty texts.
    model.beat("", ("start",))
    model.beat("", ("discard",))
    model.beat("", ("start",))
    model.direct_line(plan.line_numbers[next_new]); next_new += 1
    model.pause()

    # Warm-up: every kind of event once, and every character the texts use shown
    # once, so that what Wine builds on first use (glyphs of the read-out's font,
    # the lists of a new game's modules) is there before the first sample.
    # Lines short enough for the read-out to show whole.
    alphabet = _HANZI + _TRICKY + _PUNCTUATION
    for start in range(0, len(alphabet), 24):
        while plan.line_numbers[next_new] in plan.missing_lines:
            next_new += 1
        plan.lines[plan.line_numbers[next_new]] = "".join(alphabet[start:start + 24])
        model.direct_line(plan.line_numbers[next_new]); next_new += 1
    model.beat("", ("stop",))
    model.slot_line(plan.line_numbers[next_new]); next_new += 1
    model.beat("", ("start",))
    model.beat("", ("discard",))
    model.slot_line(plan.line_numbers[next_new]); next_new += 1
    model.beat("", ("start",))
    model.scene_change()
    model.direct_line(plan.line_numbers[next_new]); next_new += 1
    model.pause()
    model.roster_add()
    model.direct_line(plan.line_numbers[next_new]); next_new += 1
    model.pause()
    model.slot_line(plan.line_numbers[1])
    model.end_segment()
    model.start_segment(first=False)
    model.direct_line(plan.line_numbers[next_new]); next_new += 1
    model.pause()
    plan.warmup_lines = plan.shown_lines

    while plan.shown_lines < lines:
        shown = plan.shown_lines
        if segment_index < len(segment_ends) and shown >= segment_ends[segment_index]:
            segment_index += 1
            model.end_segment()
            model.start_segment(first=False)
            model.direct_line(plan.line_numbers[next_new] if next_new < len(plan.line_numbers) else 50001)
            next_new += 1
            model.pause()
            continue
        if stop_points and shown >= stop_points[0]:
            stop_points.pop(0)
            kind = "discard" if rng.random() < 0.5 else "stop"
            model.beat("", (kind,))
            # The game goes on while nothing is recorded.
            for _ in range(rng.randint(1, 3)):
                model.slot_line(rng.choice(plan.line_numbers[:max(1, next_new)]))
            if next_new < len(plan.line_numbers):
                model.slot_line(plan.line_numbers[next_new]); next_new += 1
            model.beat("", ("start",))
            continue
        if rewrite_at >= 0 and shown >= rewrite_at:
            model.beat("", ("rewrite",))
            rewrite_at = -1
        change = None
        if shown >= next_scene:
            next_scene += scene_every
            change = (model.scene_change, 50002)
        elif shown >= next_roster:
            next_roster += roster_every
            change = (model.roster_add, 50003)
        if change:
            # A scene or cast change, its first line, then time for the map.
            make_change, fallback = change
            make_change()
            model.direct_line(plan.line_numbers[next_new] if next_new < len(plan.line_numbers) else fallback)
            next_new += 1
            model.pause()
            continue
        roll = rng.random()
        if roll < 0.06 and next_new > 20:
            # An earlier line again, mostly with another speaker.
            model.slot_line(plan.line_numbers[rng.randrange(next_new - 1)])
        elif roll < 0.075:
            # The same line on screen again, and a number that is no line:
            # neither is recorded.
            model.repeat_current()
        elif roll < 0.10:
            model.kind3_line(plan.line_numbers[next_new] if next_new < len(plan.line_numbers) else 50004)
            next_new += 1
        else:
            model.slot_line(plan.line_numbers[next_new] if next_new < len(plan.line_numbers) else 50005)
            next_new += 1
    model.end_segment(last=True)
    return plan


class _Model:
    """Writes the scenario beats and keeps the expected recording in step."""

    def __init__(self, plan):
        self.plan = plan
        self.rng = plan.rng
        self.recording = False
        self.last_line_id = -1
        self.shown_readout = ""          # what the read-out shows now
        self.on_screen = None            # (line, speaker number) the game shows now
        self.roster = []                 # [(name number, slot)]
        self.scene = 0
        self.segment = None
        self.pending = []                # scenario lines of the beat being written

    # --- beats -----------------------------------------------------------

    def beat(self, scenario, action):
        if scenario:
            self.pending.append(scenario)
        self.pending.append("hold")
        self.segment.append(("\n".join(self.pending) + "\n", action))
        self.pending = []
        if action[0] == "start":
            # The first tick records the line on screen again.
            self.recording = True
            self.last_line_id = -1
            if self.on_screen is not None:
                self._record(*self.on_screen)
            self.segment[-1] = (self.segment[-1][0], ("start", self.shown_readout))
        elif action[0] == "stop":
            self.recording = False
        elif action[0] == "discard":
            # The last recorded line keeps its place with empty texts ([-1]
            # when nothing was recorded since the start).
            self.recording = False
            self.plan.sections[str(self.last_line_id)] = ["", ""]
            self.shown_readout = ""
        elif action[0] == "rewrite":
            # Another program rewrites the file: a translator fixes one line's
            # text in an editor that puts blank lines between sections and
            # blanks around '='. The tool's next write tidies the layout and
            # keeps the fix.
            fixed = [k for k, v in self.plan.sections.items() if v[1] and k != str(self.last_line_id)]
            key = self.rng.choice(fixed)
            self.plan.sections[key][1] += "（校）"
            self.segment[-1] = (self.segment[-1][0], ("rewrite", key, self.plan.sections[key][1]))

    def _record(self, line, speaker_number):
        if not self.recording or line <= 50000 or line == self.last_line_id:
            return False
        self.last_line_id = line
        speaker = self.plan.names.get(speaker_number, NARRATOR)
        text = self.plan.lines.get(line, UNRECORDED_TEXT)
        key = str(line)
        if key in self.plan.sections:
            self.plan.sections[key][0] = speaker
            self.plan.sections[key][1] = text
        else:
            self.plan.sections[key] = [speaker, text]
        self.shown_readout = readout(speaker, text)
        return True

    def _would_show(self, line, speaker_number):
        speaker = self.plan.names.get(speaker_number, NARRATOR)
        return readout(speaker, self.plan.lines.get(line, UNRECORDED_TEXT))

    def _show(self, scenario, line, speaker_number):
        """One line on screen, held until the player has seen it."""
        self.on_screen = (line, speaker_number)
        recorded = self._record(line, speaker_number)
        self.plan.shown_lines += 1
        hold = self.rng.choice(self.plan.hold_ms)
        text = scenario + (f"\nwait {hold}" if hold else "")
        self.beat(text, ("line", self.shown_readout if recorded else None, line))

    def _slot_of(self, name_number):
        for name, slot in self.roster:
            if name == name_number:
                return slot
        return None

    def _speaker_choices(self, line):
        """Roster entries whose line would show something other than the read-out now."""
        choices = []
        for name, slot in self.roster:
            if self._would_show(line, name) != self.shown_readout:
                choices.append((name, slot))
        return choices

    def slot_line(self, line):
        choices = self._speaker_choices(line)
        if not choices:
            self.direct_line(line)
            return
        name, slot = self.rng.choice(choices)
        # The speaker's slot through the map; now and then slot 0, which is
        # name number 1 without the map.
        if self.rng.random() < 0.02 and self._would_show(line, 1) != self.shown_readout:
            self._show(f"say {line} 0", line, 1)
        else:
            self._show(f"say {line} {slot}", line, name)

    def kind3_line(self, line):
        choices = self._speaker_choices(line)
        if not choices:
            self.direct_line(line)
            return
        name, slot = self.rng.choice(choices)
        self._show(f"record 3 {line} 0 {slot} 0", line, name)

    def direct_line(self, line):
        """A line whose speaker is a name number given directly (no map): safe
        right after the character table changed."""
        pool = NAMES_IN_TABLE + NAMES_MISSING
        while True:
            name = self.rng.choice(pool)
            if self._would_show(line, name) != self.shown_readout:
                break
        self._show(f"record 3 {line} 0 0 {name}", line, name)

    def repeat_current(self):
        if self.on_screen is None:
            return
        line, speaker = self.on_screen
        # A number that is no line, then the same line again: nothing new.
        self.pending.append("say 50000 1")
        slot = self._slot_of(speaker)
        if slot is None:
            self.pending.append(f"record 3 {line} 0 0 {speaker}")
        else:
            self.pending.append(f"say {line} {slot}")
        self.on_screen = (line, speaker)
        self.plan.shown_lines += 1
        self.beat("", ("line", None, line))

    def pause(self):
        """Time for the speaker map to be rebuilt after the character table changed."""
        self.pending.append("wait 300")

    # --- the character table ----------------------------------------------

    def _new_roster(self):
        count = self.rng.randint(4, 9)
        names = self.rng.sample(NAMES_IN_TABLE, count - 1) + [self.rng.choice(NAMES_MISSING)]
        self.rng.shuffle(names)
        slots = self.rng.sample(list(range(1, 40)) + [9999], count)
        self.roster = list(zip(names, slots))

    def _roster_command(self):
        return "roster " + " ".join(f"{name} {slot}" for name, slot in self.roster)

    def scene_change(self):
        self._new_roster()
        self.scene += 1
        # The list is emptied now and then, as when a new scene starts.
        self.pending.append("clear")
        self.pending.append(self._roster_command())
        self.pending.append(f"scene {self.scene}")
        self.on_screen = None

    def roster_add(self):
        used = {slot for _, slot in self.roster}
        names = {name for name, _ in self.roster}
        name = self.rng.choice([n for n in NAMES_IN_TABLE if n not in names] or NAMES_IN_TABLE)
        slot = self.rng.choice([s for s in range(1, 60) if s not in used])
        self.roster.append((name, slot))
        self.pending.append(f"roster-add {name} {slot}")

    # --- game processes ----------------------------------------------------

    def start_segment(self, first):
        self.segment = []
        self.plan.segments.append(self.segment)
        self._new_roster()
        self.scene = self.rng.randint(1, 1000)
        self.on_screen = None
        self.pending = [self._roster_command(), f"scene {self.scene}", "conversation 1"]
        # The player waits at the game's first hold until Tallowick has found it.
        self.beat("", ("attached",))

    def end_segment(self, last=False):
        text = "".join(line + "\n" for line in self.pending)
        self.pending = []
        if last:
            self.segment.append((text, ("end",)))
        else:
            # The game crashes: it is gone, and the player starts it again.
            self.segment.append((text + "exit 3\n", ("exited",)))
            self.on_screen = None
