#!/usr/bin/python3
"""The program's window as a screen reader sees it, through AT-SPI.

Starts the program (argv[1]) on the session's accessibility bus, finds its window in the
AT-SPI tree and checks every unit's role, name and labelling label against the table below,
identifying units by their accessible ID (the unit's name in the window definition). Then it
presses 检测更新 through the button's own accessible action, with the update host unreachable,
and checks that the version label's name follows its text, each change announced by a
name-change event: "正在检查更新..." and then the version again. It waits for conditions (with
deadlines), never for fixed times, and ends the program it started.

Run it inside a private session bus: dbus-run-session -- accessibility_probe.py PROGRAM
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

VERSION_TEXT = "当前版本：1.0.0.0"
CHECKING_TEXT = "正在检查更新..."

# unit, role, name, labelled by (a unit), label for (a unit)
EXPECTED = [
    ("标签", "label", VERSION_TEXT, None, None),
    ("按钮5", "push button", "待添加", None, None),
    ("按钮4", "push button", "待添加", None, None),
    ("按钮3", "push button", "待添加", None, None),
    ("按钮2", "push button", "检测更新", None, None),
    ("标签9", "label", "友情提示：且用且珍惜", None, None),
    ("标签8", "label", "祝大家都能选上心仪的号码", None, None),
    ("标签7", "label", "靓号类型要大写哦~", None, None),
    ("标签6", "label", "提前祝大家元旦快乐~", None, None),
    ("标签5", "image", "号码徽章", None, None),
    ("标签4", "label", "*类型请看下面的介绍对号入座", None, None),
    ("编辑框3", "text", "市区id", "标签2", None),
    ("编辑框4", "text", "靓号类型", "标签3", None),
    ("编辑框1", "text", "靓号类型与省市id说明", None, None),
    ("标签3", "label", "靓号类型", None, "编辑框4"),
    ("标签2", "label", "市区id", None, "编辑框3"),
    ("标签1", "label", "省份id", None, "编辑框2"),
    ("编辑框2", "text", "省份id", "标签1", None),
    ("按钮1", "push button", "开始选号", None, None),
    ("超文本浏览框1", "panel", "选号结果", None, None),
]

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + (f" ({detail})" if detail else ""))
    if not condition:
        failures.append(name)


def wait_for(seconds, condition):
    """Polls condition() until it holds or time is up, handling what arrived in between
    (events come in through the main loop)."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.pending():
            context.iteration(False)
        result = condition()
        if result or time.monotonic() >= deadline:
            return result or None
        time.sleep(0.05)


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                return app
        except GLib.Error:
            continue
    return None


def units_of(root):
    """Every accessible object below root that carries a unit's name as its ID."""
    found = {}
    stack = [root]
    while stack:
        node = stack.pop()
        unit = node.get_accessible_id() or ""
        if unit:
            found.setdefault(unit, []).append(node)
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                stack.append(child)
    return found


def related_units(node, relation_type):
    units = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() == relation_type:
            for k in range(relation.get_n_targets()):
                units.append(relation.get_target(k).get_accessible_id())
    return units


def main():
    program = sys.argv[1]
    env = dict(os.environ, NO_AT_BRIDGE="0", QUAVIK_UPDATE_HOST="127.0.0.1:1")
    env.pop("GTK_A11Y", None)
    app_process = subprocess.Popen([program], env=env)
    try:
        return probe(app_process)
    finally:
        if app_process.poll() is None:
            app_process.terminate()
            try:
                app_process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                app_process.kill()
                app_process.wait()


def probe(app_process):
    app = wait_for(60, lambda: find_application(app_process.pid))
    if app is None:
        print("FAIL the program did not appear on the accessibility bus")
        return 1
    units = wait_for(30, lambda: (lambda u: u if len(u) >= len(EXPECTED) else None)(units_of(app)))
    if units is None:
        units = units_of(app)
    check("every unit is in the tree", len(units) == len(EXPECTED),
          f"{len(units)} of {len(EXPECTED)}: missing {[e[0] for e in EXPECTED if e[0] not in units]}")

    for unit, role, name, labelled_by, label_for in EXPECTED:
        nodes = [n for n in units.get(unit, []) if n.get_role_name() == role]
        if not nodes:
            got = [n.get_role_name() for n in units.get(unit, [])]
            check(f"{unit}: {role}", False, f"found {got}")
            continue
        node = nodes[0]
        check(f"{unit}: {role} \"{name}\"", node.get_name() == name,
              f"named \"{node.get_name()}\"")
        got_labelled_by = related_units(node, Atspi.RelationType.LABELLED_BY)
        check(f"{unit} is labelled by {labelled_by or 'no label'}",
              got_labelled_by == ([labelled_by] if labelled_by else []), f"{got_labelled_by}")
        got_label_for = related_units(node, Atspi.RelationType.LABEL_FOR)
        check(f"{unit} labels {label_for or 'nothing'}",
              got_label_for == ([label_for] if label_for else []), f"{got_label_for}")
    # No object of a unit is silent (the multi-line box's scrolled window included).
    silent = [unit for unit, nodes in units.items() for n in nodes if not n.get_name()]
    check("no unit is without a name", not silent, f"silent: {silent}")

    # The version label's name follows its text, each change announced.
    version_label = units["标签"][0]
    heard = []

    def on_name_change(event):
        if event.source.get_accessible_id() == "标签":
            heard.append(event.any_data)

    listener = Atspi.EventListener.new(on_name_change)
    listener.register("object:property-change:accessible-name")
    button = [n for n in units["按钮2"] if n.get_role_name() == "push button"][0]
    check("检测更新 offers its click as an accessible action", button.get_n_actions() > 0)
    if button.get_n_actions() == 0:
        return 1
    button.do_action(0)
    back = wait_for(60, lambda: heard[-1:] == [VERSION_TEXT] and CHECKING_TEXT in heard)
    check(f"the version label announces \"{CHECKING_TEXT}\", then \"{VERSION_TEXT}\" again",
          bool(back) and heard.index(CHECKING_TEXT) < len(heard) - 1, f"heard {heard}")
    check("its name is the version again", version_label.get_name() == VERSION_TEXT,
          f"named \"{version_label.get_name()}\"")
    listener.deregister("object:property-change:accessible-name")

    print(f"accessibility: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
