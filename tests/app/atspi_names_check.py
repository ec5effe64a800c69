#!/usr/bin/python3
"""Walks the running program's windows as a screen reader sees them (AT-SPI)
and fails when a control that can take the focus has neither a name nor a
label pointing at it.

Opens, through AT-SPI actions only: the main window's four pages, the income
pick list and the income form, the folder choice and the report viewer of the
monthly profit report (its page read as text, its chart's figures), and the
backup's directory chooser. Prints each window's focusable controls; exit 1
when any window has an unnamed one, 2 when a step cannot be taken. Run by atspi_names_check.sh (Xvfb, a session bus and the
accessibility bus)."""
import sys
import time

import pyatspi
from gi.repository import Atspi

problems = []


def wait_for(what, find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print(f"not found: {what}")
    sys.exit(2)


def program():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "KPR":
            return a
    return None


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def first_under(acc, match):
    """The first showing control under acc (acc itself included) that match
    accepts; a table's cells are not searched, and a closed window met on
    the way (gone from the bus) is passed over."""
    try:
        if showing(acc) and match(acc):
            return acc
        if acc.getRoleName() == "table":
            return None
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None and showing(child):
                hit = first_under(child, match)
                if hit is not None:
                    return hit
    except Exception:
        pass
    return None


def top_window(app, what, match):
    """The program's first showing window that match accepts, waited for."""
    def look():
        windows = (app.getChildAtIndex(i) for i in range(app.childCount))
        return next((w for w in windows if w is not None and showing(w) and match(w)), None)
    return wait_for(what, look)


def window(app, title):
    return top_window(app, f"window '{title}'", lambda w: w.name == title)


def control(app, role, name):
    return wait_for(f"{role} '{name}'", lambda: first_under(
        app, lambda a: a.getRoleName() == role and a.name == name))


def act(acc, opens_modal=False):
    """Does the control's first action. One that opens a modal window does
    not answer until the window closes: the call is let go after a moment."""
    if opens_modal:
        Atspi.set_timeout(1500, -1)
    try:
        acc.queryAction().doAction(0)
    except Exception:
        if not opens_modal:
            raise
    finally:
        Atspi.set_timeout(25000, -1)


KEYSYMS = {"Down": 0xff54, "Return": 0xff0d}


def press(key):
    Atspi.generate_keyboard_event(KEYSYMS[key], None, Atspi.KeySynthType.SYM)
    time.sleep(0.2)


def check(win, caption):
    print(f"== {caption}")
    unnamed = []

    def walk(acc):
        if acc is None or not showing(acc):
            return
        state = acc.getState()
        if state.contains(pyatspi.STATE_FOCUSABLE):
            labelled = any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                           for r in acc.getRelationSet())
            name = acc.name.replace("\n", " ")
            mark = "" if name or labelled else "   <-- no name"
            print(f"  {acc.getRoleName()}: '{name}'" + (" (labelled)" if labelled else "") + mark)
            if mark:
                unnamed.append(f"{caption}: {acc.getRoleName()} without a name")
        if acc.getRoleName() in ("table", "tree", "tree table"):
            return  # named itself; its cells are named by their text
        for i in range(acc.childCount):
            walk(acc.getChildAtIndex(i))

    walk(win)
    problems.extend(unnamed)


def main():
    app = wait_for("the program on the accessibility bus", program)
    main_window = top_window(app, "the main window", lambda w: w.getRoleName() == "frame")
    tabs = wait_for("the page tabs", lambda: first_under(
        main_window, lambda a: a.getRoleName() == "page tab list"))
    pages = ["Income and Expenses", "Report Generation", "Program Setup", "File Maintenance"]
    for index, page in enumerate(pages):
        act(control(tabs, "page tab", page))
        time.sleep(0.3)
        check(main_window, f"main window, page {page}")

    act(control(tabs, "page tab", "Income and Expenses"))
    act(control(main_window, "push button", "Income"), opens_modal=True)
    picks = window(app, "Select Item")
    check(picks, "income pick list")
    act(control(picks, "push button", "New"), opens_modal=True)
    form = top_window(app, "the income form",
                      lambda w: w.getRoleName() == "dialog" and w.name != "Select Item")
    check(form, f"income form '{form.name}'")
    act(control(form, "push button", "Cancel"))
    act(control(picks, "push button", "Exit"))

    act(control(tabs, "page tab", "Report Generation"))
    act(control(main_window, "push button", "Profit"), opens_modal=True)
    # A popup menu is not in the window tree (a screen reader follows its
    # focus events); it has the keyboard: its second item is Monthly Profit.
    time.sleep(0.5)
    press("Down")
    press("Return")
    choice = window(app, "Select Folder(s) to Include")
    check(choice, "folder choice")
    act(control(choice, "push button", "All"))
    act(control(choice, "push button", "Run"), opens_modal=True)
    viewer = window(app, "Report")
    check(viewer, "report viewer")
    # The page reads as text: the lines on screen, the caret on the first.
    page = control(viewer, "text", "Report").queryText()
    lines = page.getText(0, -1).split("\n")
    caret_line = page.getTextAtOffset(page.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
    print(f"  its text: {len(lines)} lines, the caret line: '{caret_line.strip()}'")
    if len(lines) < 5 or not caret_line.strip():
        problems.append("report viewer: the page does not read as text")
    act(control(viewer, "page tab", "Chart"))
    chart = wait_for("the chart", lambda: first_under(
        viewer, lambda a: a.name == "Chart" and a.getRoleName() != "page tab"))
    figures = chart.description.split("\n")
    print(f"  {chart.getRoleName()} '{chart.name}', {len(figures)} lines of figures: "
          f"'{figures[-1][:70]}...'")
    if len(figures) < 2:
        problems.append("report viewer: the chart has no figures")
    act(control(viewer, "menu item", "Exit"))

    act(control(tabs, "page tab", "File Maintenance"))
    act(control(main_window, "push button", "Backup"), opens_modal=True)
    chooser = top_window(app, "the directory chooser", lambda w: w.getRoleName() == "dialog")
    check(chooser, f"directory chooser '{chooser.name}'")
    act(control(chooser, "push button", "Cancel"))

    if problems:
        print("\n".join(problems))
        return 1
    print("every focusable control has a name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
