#!/usr/bin/env python3
"""transcript --format html in a real browser (Debian's Chromium, headless,
the page opened from a file):

  sample    the sample recording with the sample line table: every entry
            shown as the JSON format gives it, unrecorded lines greyed,
            typing in the search box and choosing a speaker filter to the
            expected entries, the coverage strip's bins and totals, a click
            on a bin brings its line into view
  hostile   texts and a file name holding markup, quotes, "&" and line
            separators show as text; nothing runs
  chunks    a longer script is drawn in chunks as the reader scrolls, and
            the search covers what is not drawn yet

Usage: html_page_test.py TRANSCRIPT TABLETOOL [--screenshot PNG]
One line per case, "browser: NAME: passed|failed"; exits non-zero on failure.
"""

import json
import os
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def run(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


def rows(browser):
    return browser.evaluate(
        "[...document.querySelectorAll('#list li')].map(li => [li.querySelector('.num').textContent,"
        " li.querySelector('.who').textContent, li.querySelector('.say').textContent,"
        " li.classList.contains('missing')])")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def sample_case(browser, work, transcript, tabletool, screenshot):
    table = os.path.join(work, "对白编号.dat")
    run(tabletool, "build", table, os.path.join(SOURCE, "samples", "lines.tsv"), "--key", "float")
    recording = os.path.join(SOURCE, "samples", "雨夜客栈-提取.ini")
    page = os.path.join(work, "sample.html")
    with open(page, "wb") as out:
        out.write(run(transcript, recording, "--table", table, "--format", "html"))
    entries = json.loads(run(transcript, recording, "--table", table, "--format", "json"))
    coverage = json.loads(run(transcript, recording, "--table", table, "--coverage", "--format", "json"))

    browser.open(page)
    check(browser.evaluate("document.title") == "雨夜客栈-提取", "the title is the recording's name")
    shown = rows(browser)
    check([r[:3] for r in shown] == [[str(e["line"]), e["speaker"], e["text"]] for e in entries],
          "every entry as the JSON format gives it: %s" % shown[:3])
    check([r[3] for r in shown] == [e["status"] == "not recorded" for e in entries], "unrecorded lines greyed")
    if screenshot:
        browser.screenshot(screenshot)

    browser.type_text("#search", "掌柜")
    expected = [str(e["line"]) for e in entries if "掌柜" in e["speaker"] or "掌柜" in e["text"]]
    check([r[0] for r in rows(browser)] == expected, "the search filters text and speaker as you type")
    check(browser.evaluate("document.getElementById('count').textContent") == "%d / %d 条" % (
        len(expected), len(entries)), "the count says how many match")
    browser.evaluate("""(() => { const s = document.getElementById('search'); s.value = '';
        s.dispatchEvent(new Event('input')); const who = document.getElementById('speaker');
        who.value = '柳絮'; who.dispatchEvent(new Event('change')); })()""")
    check([r[0] for r in rows(browser)] == [str(e["line"]) for e in entries if e["speaker"] == "柳絮"],
          "the speaker list filters")

    bins = browser.evaluate("[...document.querySelectorAll('#strip .bin')].map(b => "
                            "[b.dataset.line, +b.dataset.recorded, +b.dataset.lines])")
    check(len(bins) == coverage["table_lines"], "one bin per table line in a short table: %d" % len(bins))
    check(sum(b[1] for b in bins) == coverage["recorded"], "the bins hold the recorded lines")
    totals = browser.evaluate("document.getElementById('totals').textContent")
    check("%d / %d" % (coverage["recorded"], coverage["table_lines"]) in totals, "the totals: " + totals)
    # A click on the last bin: the filters are cleared and its line comes into view.
    browser.evaluate("window.scrollTo(0, 0)")
    x, y = browser.evaluate("(() => { const r = [...document.querySelectorAll('#strip .bin')].pop()"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    browser.click(x, y)
    seen = browser.evaluate("""(() => { const li = document.querySelector('#list li[data-line="%s"]');
        if (!li) return false; const r = li.getBoundingClientRect();
        return r.top >= 0 && r.bottom <= innerHeight; })()""" % bins[-1][0])
    check(seen, "the last bin's line is in view after the click")


HOSTILE = [
    ("<b>粗体</b>", "</script><script>window.pwned = 1</script>"),
    ("\"引号\" & 'single'", "<img src=x onerror=\"window.pwned = 2\">"),
    ("", "a & b &amp; &lt;c&gt; <!-- comment"),
    ("旁白", "第一行\u2028第二行\u2029第三段"),
    ("`${x}`", "\\u003c/script> \" ' ` \\"),
]


def hostile_case(browser, work, transcript, tabletool, screenshot):
    # A recording saved as UTF-8 with a byte order mark can hold any character.
    name = os.path.join(work, "<script>&'x-提取.ini")
    with open(name, "wb") as out:
        out.write(b"\xef\xbb\xbf")
        for number, (speaker, text) in enumerate(HOSTILE, 50001):
            out.write(("[%d]\r\ns=%s\r\nc=%s\r\n" % (number, speaker, text)).encode())
    page = os.path.join(work, "hostile.html")
    with open(page, "wb") as out:
        out.write(run(transcript, name, "--format", "html"))
    browser.open(page)
    check(browser.evaluate("typeof window.pwned") == "undefined", "no text ran as script")
    check(not any(e.get("method") == "Page.javascriptDialogOpening" for e in browser.events), "no dialog")
    check([r[1:3] for r in rows(browser)] == [list(h) for h in HOSTILE], "the texts show as text: %s" % rows(browser))
    check(browser.evaluate("document.querySelectorAll('#list img, #list b, #list script').length") == 0,
          "no element made from a text")
    check(browser.evaluate("document.title") == "<script>&'x-提取", "the file's name as the title's text")


def chunks_case(browser, work, transcript, tabletool, screenshot):
    name = os.path.join(work, "long-提取.ini")
    count = 3000
    with open(name, "wb") as out:
        for number in range(60001, 60001 + count):
            speaker = "甲" if number % 3 else "乙"
            out.write(("[%d]\r\ns=%s\r\nc=第%d句\r\n" % (number, speaker, number)).encode("gbk"))
    page = os.path.join(work, "long.html")
    with open(page, "wb") as out:
        out.write(run(transcript, name, "--format", "html"))
    browser.open(page)
    drawn = browser.evaluate("document.querySelectorAll('#list li').length")
    check(0 < drawn < count, "the first chunk only: %d" % drawn)
    check(browser.evaluate("document.getElementById('count').textContent") == "%d / %d 条" % (count, count),
          "the count is the whole script's")
    browser.evaluate("new Promise(done => { window.scrollTo(0, document.body.scrollHeight);"
                     " requestAnimationFrame(() => setTimeout(done, 200)); })")
    check(browser.evaluate("document.querySelectorAll('#list li').length") > drawn, "more drawn on scrolling")
    browser.type_text("#search", "第62999句")
    check([r[0] for r in rows(browser)] == ["62999"], "the search finds a line not drawn before")


def main():
    transcript, tabletool = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--screenshot" else None
    status = 0
    with tempfile.TemporaryDirectory(prefix="tallowick-html-") as work:
        for case in (sample_case, hostile_case, chunks_case):
            name = case.__name__.replace("_case", "")
            browser = Browser()
            try:
                case(browser, work, transcript, tabletool, screenshot)
                print("browser: %s: passed" % name)
            except Exception:  # noqa: BLE001 - every failure is reported as the case's
                traceback.print_exc()
                print("browser: %s: failed" % name)
                status = 1
            finally:
                browser.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
