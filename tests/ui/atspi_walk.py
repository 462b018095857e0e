"""The real window as a screen reader meets it: under Xvfb, on a private D-Bus
session with the accessibility bus, a monitor is started, the keyword window
opened through the menu and a list read whole, all through the AT-SPI tree.

usage: atspi_walk.py LUMORA_PROGRAM
Exit 77 (skipped) only when the accessibility bus cannot start at all.
"""

import os
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 30.0


def outer(program):
    """Starts Xvfb, then runs the walk again inside a private session bus."""
    for tool in ("Xvfb", "dbus-run-session"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print(f"skipped: {tool} is not installed")
            return SKIP
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            print("Xvfb did not start")
            return 1
        env = dict(os.environ, DISPLAY=":" + display)
        return subprocess.run(["dbus-run-session", "--", sys.executable, __file__, "--inner", program],
                              env=env, timeout=150).returncode
    finally:
        xvfb.terminate()
        xvfb.wait()


def wait_for(what, probe, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def walk(node, depth=0):
    """Every node under node (itself included); the tree is small."""
    yield node
    if depth > 40:
        return
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name=None, showing=None):
    import pyatspi
    for node in walk(root):
        try:
            if node.getRoleName() != role or (name is not None and node.name != name):
                continue
            if showing is not None and node.getState().contains(pyatspi.STATE_SHOWING) != showing:
                continue
            return node
        except Exception:
            continue
    return None


def press(node, action_name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert action_name in names, f"{node.name!r} offers {names}"
    action.doAction(names.index(action_name))


def inner(program):
    try:
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
    except Exception as error:  # no bus, no registry: nothing to test against
        print(f"skipped: the accessibility bus cannot start ({error})")
        return SKIP

    work = tempfile.mkdtemp(prefix="lumora-atspi-")
    # GBK keyword file: 返利, 红包
    with open(os.path.join(work, "关键字.txt"), "wb") as out:
        out.write("返利\r\n红包\r\n".encode("gbk"))
    # Every board and site on a port nothing answers on: no test leaves the machine.
    config = os.path.join(work, "lumora.toml")
    sites = ["赚客吧", "福利吧", "抢抢网", "线报屋", "赚客之家"]
    with open(config, "w", encoding="utf-8") as out:
        out.write("[sites]\n" + "".join(f'"{site}" = "http://127.0.0.1:9"\n' for site in sites))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=work,
               XDG_CONFIG_HOME=work, LC_ALL="C.UTF-8")
    env.pop("LUMORA_CONFIG", None)
    app_process = subprocess.Popen([program, "--config", config], cwd=work, env=env)
    try:
        app = wait_for("the program on the accessibility bus",
                       lambda: next((a for a in walk_apps(desktop) if a.name in ("lumora", "Lumora")), None))
        main = wait_for("the main window", lambda: find(app, "frame"))
        assert main.name.startswith("Lumora"), main.name

        # A monitor started by its radio button.
        start = wait_for("the start radio button", lambda: find(main, "radio button", "开始监控", showing=True))
        press(start, "Press")
        wait_for("the radio button ticked", lambda: start.getState().contains(pyatspi.STATE_CHECKED))
        grid = find(main, "table", "活动线报", showing=True)
        assert grid is not None, "the monitor grid is named after its page"

        # A list read whole: the lending page is carried by the program.
        tab = wait_for("the 理财活动 tab", lambda: find(main, "page tab", "理财活动"))
        press(tab, "Press")
        button = wait_for("its start button", lambda: find(main, "push button", "开始监控", showing=True))
        press(button, "Press")
        table = wait_for("the 理财活动 list", lambda: find(main, "table", "理财活动", showing=True))
        cells = table.queryTable()
        wait_for("the list's rows", lambda: cells.nRows > 0)
        assert cells.nColumns == 3, cells.nColumns
        headers = [cells.getColumnDescription(c) for c in range(cells.nColumns)]
        assert headers == ["活动奖励", "活动名字", "活动ID"], headers
        rows = [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)] for r in range(cells.nRows)]
        assert all(row[2] for row in rows), rows
        print(f"read {len(rows)} rows, first {rows[0]}")

        # The keyword window through the menu.
        item = wait_for("the 设置关键字 menu item", lambda: find(main, "menu item", "设置关键字"))
        press(item, "Press")
        keywords = wait_for("the keyword window",
                            lambda: next((w for w in children(app) if w.name == "关键词设置工具"), None))
        assert keywords.getRoleName() == "frame", keywords.getRoleName()
        offered = wait_for("the offered keywords", lambda: find(keywords, "list"))
        names = [offered.getChildAtIndex(i).name for i in range(offered.childCount)]
        assert names == ["返利", "红包"], names
        print("ok")
        return 0
    finally:
        app_process.terminate()
        try:
            app_process.wait(10)
        except subprocess.TimeoutExpired:
            app_process.kill()


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def walk_apps(desktop):
    try:
        return children(desktop)
    except Exception:
        return []


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(os.path.abspath(sys.argv[1])))
