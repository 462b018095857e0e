#!/usr/bin/env python3
"""Prints one table of the benchmark figures beside their targets.

    bench/report.py JSON_DIR [--watch-cli PATH]

JSON_DIR holds one Google Benchmark JSON file per benchmark program (run.sh
writes them). With --watch-cli, the nine-slot command line is also measured
against a loopback board server: resident and proportional memory after a few
cycles, and the CPU it uses while every slot pauses.
"""
import argparse
import glob
import http.server
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "tests", "data")

# (benchmark name prefix, what, how to read it, target or "")
ROWS = [
    ("BM_FindAllThreadBlocks", "FindAll, thread-block pattern, 150 KB 50-thread page", "mbps", ">= 200 MB/s"),
    ("BM_ParseForumList/site:0/keywords:0", "ParseForumList, 150 KB 50 threads, no keywords", "cpu_ms", "<= 1 ms"),
    ("BM_ParseForumList/site:0/keywords:1", "ParseForumList, same page, with keywords", "cpu_ms", ""),
    ("BM_ParseSitemapList", "ParseSitemapList", "cpu_ms", ""),
    ("BM_ParseArticleList", "ParseArticleList (with conversion)", "cpu_ms", ""),
    ("BM_Utf8ToAnsiBytes", "Utf8ToAnsi, Bytes form, 150 KB page", "mbps", ">= 200 MB/s"),
    ("BM_Utf8ToAnsiText", "Utf8ToAnsi, Text form", "mbps", ""),
    ("BM_GbkToUtf8", "GbkToUtf8 (the command line's edge)", "mbps", ""),
    ("BM_ThreadListSearch", "script regex, forum source pattern over 200 KB", "cpu_ms", "<= 5 ms"),
    ("BM_DecodeUnicodeEscapes", "DecodeUnicodeEscapes, 200 KB", "mbps", ">= 100 MB/s"),
    ("BM_StoredLendingPageRun", "stored lending page, one run", "cpu_ms", ""),
    ("BM_NineSlotCycleWrite", "state store: one nine-slot cycle's writes (9 x 60 parsed, 20 kept)", "cpu_ms", "<= 2 ms"),
    ("BM_HistorySearch50000/query:0", "history search, 50,000 posts, 2 characters, common", "cpu_ms", "<= 50 ms"),
    ("BM_HistorySearch50000/query:1", "same, 4 characters, common (title index)", "cpu_ms", "<= 50 ms"),
    ("BM_HistorySearch50000/query:2", "same, 2 characters, rare (whole scan)", "cpu_ms", "<= 50 ms"),
    ("BM_HistorySearch50000/query:3", "same, 4 characters, rare", "cpu_ms", "<= 50 ms"),
    ("BM_ColdStartToShown", "window: process start to first paint (offscreen)", "counter:ms", "<= 300 ms"),
    ("BM_WindowCreatedAndShown", "window: created and shown again", "cpu_ms", ""),
    ("BM_NineMonitorsEventLoopStall/0", "window, nine monitors at interval 0: longest event-loop gap", "counter:max_stall_ms", "<= 50 ms"),
    ("BM_NineMonitorsEventLoopStall/0", "same: most window-thread work inside one gap", "counter:max_busy_ms", "<= 50 ms"),
    ("BM_NineMonitorsEventLoopStall/1", "window, nine monitors at interval 1: longest event-loop gap", "counter:max_stall_ms", "<= 50 ms"),
    ("BM_NineMonitorsEventLoopStall/1", "same: most window-thread work inside one gap", "counter:max_busy_ms", "<= 50 ms"),
    ("BM_NineMonitorsEventLoopStall/0", "window, nine monitors at interval 0: resident", "counter:rss_mb", "<= 60 MB"),
    ("BM_NineMonitorsEventLoopStall/0", "window: longest 取消监控 handler", "counter:max_stop_ms", "immediate"),
    ("BM_ThousandPushesThroughTrue", "1,000 new posts through --exec true: pushes lost", "count:lost", "0"),
    ("BM_ThousandPushesThroughTrue", "same: resident growth", "counter:rss_growth_mb", "flat"),
    ("BM_ThousandPushesThroughTrue", "same: wall time", "real_ms", ""),
]


def load(json_dir):
    runs = {}
    for path in sorted(glob.glob(os.path.join(json_dir, "*.json"))):
        with open(path) as f:
            try:
                data = json.load(f)
            except ValueError:
                continue
        for b in data.get("benchmarks", []):
            # Prefer the median of repetitions; else the single run.
            name = b.get("run_name", b["name"])
            if b.get("aggregate_name") == "median" or (b.get("run_type") == "iteration" and name not in runs):
                runs[name] = b
    return runs


def to_ms(value, unit):
    return value * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


def figure(b, how):
    if how == "mbps":
        return "%.0f MB/s" % (b["bytes_per_second"] / 1e6)
    if how == "cpu_ms":
        return "%.3f ms" % to_ms(b["cpu_time"], b.get("time_unit", "ns"))
    if how == "real_ms":
        return "%.0f ms" % to_ms(b["real_time"], b.get("time_unit", "ns"))
    if how.startswith("count:"):
        return "%d" % b[how.split(":", 1)[1]]
    if how.startswith("counter:"):
        key = how.split(":", 1)[1]
        return "%.1f %s" % (b[key], "MB" if key.endswith("_mb") else "ms")
    return "?"


class Board(http.server.BaseHTTPRequestHandler):
    pages = {}

    def do_GET(self):
        key = "sitemap" if "sitemap" in self.path else "article" if "/sort/" in self.path else "forum"
        body = self.pages[key]
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def status_kb(pid, field, name="status"):
    with open("/proc/%d/%s" % (pid, name)) as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def watch_cli(cli, boards=0):
    """The command line watching the nine slots and `boards` boards of the
    user's own, all on one loopback host: memory once every monitor pauses,
    CPU through the pauses, and how soon SIGINT ends it."""
    for key, name in (("forum", "forum_zhuanke_list.html"), ("sitemap", "sitemap_list.html"), ("article", "article_list.html")):
        with open(os.path.join(DATA, name), "rb") as f:
            Board.pages[key] = f.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Board)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    names = ["board%02d" % i for i in range(1, boards + 1)]
    with tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False) as cfg:
        # Without spacing, so that every first cycle is over before the measuring starts.
        cfg.write("[app]\nhost_gap_ms = 0\n[sites]\n")
        for site in ("赚客吧", "福利吧", "抢抢网", "线报屋", "赚客之家"):
            cfg.write('"%s" = "%s"\n' % (site, base))
        for i, name in enumerate(names, 1):
            cfg.write('[[boards]]\nname = "%s"\naddress = "%s/forum-%d-1.html"\nlayout = "赚客吧"\n' % (name, base, 100 + i))
    proc = subprocess.Popen([cli, "watch", *map(str, range(1, 10)), *names, "--interval", "6" if not boards else "60", "--config", cfg.name],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2 + boards * 0.1)  # first cycles done, every monitor pausing
        rss = status_kb(proc.pid, "VmRSS:")
        pss = status_kb(proc.pid, "Pss:", "smaps_rollup")
        anon = status_kb(proc.pid, "RssAnon:")
        before = cpu_ticks(proc.pid)
        time.sleep(3)
        pause_ticks = cpu_ticks(proc.pid) - before
        started = time.monotonic()
        proc.send_signal(signal.SIGINT)
        proc.wait(timeout=10)
        stop_ms = (time.monotonic() - started) * 1000
    finally:
        if proc.poll() is None:
            proc.kill()
        server.shutdown()
        os.unlink(cfg.name)
    hz = os.sysconf("SC_CLK_TCK")
    what = "lumora-cli watch 1…9" + (" and %d boards" % boards if boards else "")
    return [
        ("%s: resident (VmRSS)" % what, "%.1f MB" % (rss / 1024), "< 15 MB" if not boards else "flat"),
        ("same: proportional (Pss) / private anonymous", "%.1f MB / %.1f MB" % (pss / 1024, anon / 1024), ""),
        ("same: CPU while every monitor pauses, 3 s", "%.0f ms" % (pause_ticks * 1000 / hz), "none"),
        ("same: SIGINT to exit", "%.0f ms" % stop_ms, "<= 200 ms"),
    ]


def idle_floor(seconds=5):
    """The machine's own scheduling hiccups: the longest gap of an idle loop
    that sleeps 1 ms, the floor under every event-loop figure."""
    last = started = time.monotonic()
    worst = 0.0
    while time.monotonic() - started < seconds:
        time.sleep(0.001)
        now = time.monotonic()
        worst = max(worst, now - last)
        last = now
    return ("this machine's floor: longest gap of an idle 1 ms sleep loop", "%.1f ms" % (worst * 1000), "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("json_dir")
    parser.add_argument("--watch-cli")
    args = parser.parse_args()
    runs = load(args.json_dir)
    table = []
    for prefix, what, how, target in ROWS:
        b = runs.get(prefix) or next((v for k, v in runs.items() if k.startswith(prefix + "/")), None)
        if b is None:
            continue
        try:
            table.append((what, figure(b, how), target))
        except KeyError:
            table.append((what, "?", target))
    table.append(idle_floor())
    if args.watch_cli and os.access(args.watch_cli, os.X_OK):
        table += watch_cli(args.watch_cli)
        table += watch_cli(args.watch_cli, boards=50)
    print("| what | figure | target |")
    print("|---|---|---|")
    for row in table:
        print("| %s | %s | %s |" % row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
