#!/usr/bin/python3
"""Drives a running program's window as a user would, finding each control on the accessibility bus by its
role and accessible name (never by a guessed position) and clicking or typing into it with xdotool.

    a11ydriver.py PID STEP…

Steps, run in order; each waits up to 10 s for its control to show:
    click:NAME          click the control named NAME (a button, tab, switch, list item …)
    menu:NAME           click NAME with the secondary button, for its menu
    type:NAME=TEXT      click the field named NAME, select all and type TEXT
    see:TEXT            wait until something named TEXT is showing
    gone:TEXT           wait until nothing named TEXT is showing
    focused             print the name of the program's object that has the keyboard focus
    extents:NAME        print the screen rectangle of NAME as "x y width height"
    top:NAME            scroll the pane that holds NAME back to its top
    checked:NAME=0|1    wait until the checkable control NAME is (not) checked
    field:NAME          print the role and, after a tab, the text that the field NAME reports (as any program
                        on the bus reads it)
    secret              print the same of the program's first showing password field (which tells no name)
    text                print the whole text of the program's first editable text (for editors without a name)
    active              print 1 when the program's first window is the active one, else 0
The exit status is 0 when every step was done, 1 otherwise (with the step on standard error).
"""
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 10.0


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def has(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def named(node, name, found, depth=0):
    """Every object named `name` under `node`, depth first. Qt reports a control scrolled out of a pane's view
    like a hidden one (neither visible nor showing), so visibility is judged later."""
    if node is None or depth > 60:
        return
    try:
        if node.name == name:
            found.append(node)
        for i in range(node.childCount):
            named(node.getChildAtIndex(i), name, found, depth + 1)
    except Exception:
        pass


def dump(node, depth=0, out=sys.stderr):
    """The tree under `node`: role, name and states, one object a line."""
    if node is None or depth > 60:
        return
    try:
        states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
        print("  " * depth + f"{node.getRoleName()} {node.name!r} {' '.join(states)}", file=out)
        for i in range(node.childCount):
            dump(node.getChildAtIndex(i), depth + 1, out)
    except Exception:
        pass


def candidates(pid, name, acting):
    app = application(pid)
    found = []
    named(app, name, found)
    if acting:
        # A control and the label beside it may share the name: the control is the one to act on.
        found.sort(key=lambda node: node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC))
    return found


def scroller(node):
    """The nearest showing panel around `node`: the pane it scrolls in."""
    up = node.parent
    while up is not None:
        if up.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_PANE) and has(up, pyatspi.STATE_SHOWING):
            return up
        up = up.parent
    return None


def wheel(panel, button, clicks):
    x, y, w, h = panel.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], check=True)
    subprocess.run(["xdotool", "click", "--repeat", str(clicks), "--delay", "30", button], check=True)
    time.sleep(0.15)


def wait_for(pid, name, acting=False):
    """The first showing object named `name`, scrolling the pane it lies in (with the mouse wheel, as a user
    would) when it is out of view; nothing when none shows within the time-out."""
    deadline = time.monotonic() + TIMEOUT
    scrolled = 0
    while time.monotonic() < deadline:
        found = candidates(pid, name, acting)
        for node in found:
            if has(node, pyatspi.STATE_SHOWING):
                return node
        panel = next((p for p in map(scroller, found) if p is not None), None)
        if panel is not None and scrolled < 40:
            if scrolled == 0:
                wheel(panel, "4", 30)  # from the top
            wheel(panel, "5", 1)
            scrolled += 1
            continue
        time.sleep(0.1)
    return None


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def click(node, button="1"):
    """Clicks the middle of the part of `node` that shows. A control half scrolled out of its pane is first
    given the focus, which scrolls it wholly into view, so that the click never lands on what covers it (not
    for a secondary click, which a user gives without focusing first)."""
    if button == "1" and has(node, pyatspi.STATE_FOCUSABLE) and node.getRole() not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_PAGE_TAB):
        try:
            node.queryComponent().grabFocus()
            time.sleep(0.2)
        except Exception:
            pass
    x, y, w, h = extents(node)
    panel = scroller(node)
    if panel is not None and panel.getRole() != pyatspi.ROLE_PAGE_TAB_LIST:
        px, py, pw, ph = extents(panel)
        top, bottom = max(y, py), min(y + h, py + ph)
        if bottom > top:
            y, h = top, bottom - top
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", button], check=True)
    time.sleep(0.15)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def first_password(node, depth=0):
    if node is None or depth > 60:
        return None
    try:
        if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT and has(node, pyatspi.STATE_SHOWING):
            return node
        for child in node:
            found = first_password(child, depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def first_editable(node):
    if node is None:
        return None
    if has(node, pyatspi.STATE_EDITABLE):
        return node
    for child in node:
        found = first_editable(child)
        if found is not None:
            return found
    return None


def focused_in(node, depth=0):
    """The innermost showing object with the keyboard focus under `node` (a list reports it beside its item)."""
    if node is None or depth > 60:
        return None
    try:
        for i in range(node.childCount):
            found = focused_in(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
        if has(node, pyatspi.STATE_FOCUSED) and has(node, pyatspi.STATE_SHOWING):
            return node
    except Exception:
        pass
    return None


def field(pid, name):
    """The editable field named `name`, or the one after the label that names it (a password field does not
    tell its name)."""
    node = wait_for(pid, name, acting=True)
    if node is None or has(node, pyatspi.STATE_EDITABLE):
        return node
    parent = node.parent
    siblings = [parent.getChildAtIndex(i) for i in range(parent.childCount)]
    after = siblings[siblings.index(node) + 1:] if node in siblings else []
    return next((n for n in after if has(n, pyatspi.STATE_EDITABLE)), None)


def run(pid, step):
    kind, _, rest = step.partition(":")
    if kind in ("click", "menu"):
        node = wait_for(pid, rest, acting=True)
        if node is None:
            return False
        click(node, "1" if kind == "click" else "3")
        return True
    if kind == "type":
        name, _, text = rest.partition("=")
        node = field(pid, name)
        if node is None:
            return False
        click(node)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", "--", text], check=True)
        return True
    if kind in ("field", "secret"):
        node = field(pid, rest) if kind == "field" else first_password(application(pid))
        if node is None:
            return False
        text = node.queryText()
        print(node.getRoleName() + "\t" + text.getText(0, text.characterCount), end="")
        return True
    if kind == "see":
        return wait_for(pid, rest) is not None
    if kind == "gone":
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if not any(has(node, pyatspi.STATE_SHOWING) for node in candidates(pid, rest, False)):
                return True
            time.sleep(0.1)
        return False
    if kind == "focused":
        node = focused_in(application(pid))
        if node is None:
            return False
        print(node.name, end="")
        return True
    if kind == "focus":
        # Moved there as with the Tab key, without a pointer (which no program can move on Wayland).
        node = wait_for(pid, rest, acting=True)
        if node is None:
            return False
        node.queryComponent().grabFocus()
        return True
    if kind == "top":
        found = candidates(pid, rest, False)
        panel = next((p for p in map(scroller, found) if p is not None), None)
        if panel is None:
            return False
        wheel(panel, "4", 30)
        return True
    if kind == "extents":
        node = wait_for(pid, rest)
        if node is None:
            return False
        print(*extents(node))
        return True
    if kind == "checked":
        name, _, want = rest.partition("=")
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            node = wait_for(pid, name, acting=True)
            if node is not None and checked(node) == (want == "1"):
                return True
            time.sleep(0.1)
        return False
    if kind == "text":
        node = first_editable(application(pid))
        if node is None:
            return False
        text = node.queryText()
        print(text.getText(0, text.characterCount), end="")
        return True
    if kind == "active":
        app = application(pid)
        window = app.getChildAtIndex(0) if app is not None and app.childCount else None
        if window is None:
            return False
        print(1 if has(window, pyatspi.STATE_ACTIVE) else 0, end="")
        return True
    print(f"unknown step: {step}", file=sys.stderr)
    return False


def main():
    pid = int(sys.argv[1])
    for step in sys.argv[2:]:
        if not run(pid, step):
            print(f"step failed: {step}; the program's objects:", file=sys.stderr)
            dump(application(pid))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
