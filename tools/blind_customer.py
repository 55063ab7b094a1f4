#!/usr/bin/python3
"""A customer who cannot see the screen orders through the screen-reader interface (AT-SPI) and the
keyboard alone: no screen pixel is read and no place on the screen is clicked.

Run by tools/blind-customer, which starts the display, the accessibility bus, the demo FTP server and the
program. Every step waits for what a screen reader would hear and fails with a message when it does not
come within its time bound.
"""
import re
import subprocess
import sys
import time

import pyatspi

STEP_SECONDS = 15


def fail(message):
    print(f"blind-customer: {message}", file=sys.stderr)
    sys.exit(1)


def say(message):
    print(f"blind-customer: {message}", flush=True)


def wait_for(what, probe, seconds=STEP_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # an object that went away while it was read: look again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            fail(f"gave up waiting for {what}")
        time.sleep(0.05)


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def descendants(node, depth=0):
    for child in children(node):
        yield child
        if depth < 6:
            yield from descendants(child, depth + 1)


def states(node):
    return node.getState()


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)
    time.sleep(0.15)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "25", text], check=True)
    time.sleep(0.15)


def the_program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == "PrRedAzo" and app.childCount:
            return app
    return None


class Window:
    def __init__(self, node):
        self.node = node

    def find(self, role, name):
        for node in descendants(self.node):
            if node.getRoleName() == role and node.name == name:
                return node
        return None

    def need(self, role, name):
        return wait_for(f"the {role} '{name}'", lambda: self.find(role, name))

    def focused(self):
        for node in descendants(self.node):
            if states(node).contains(pyatspi.STATE_FOCUSED) and node.getRoleName() != "filler":
                return node
        return None

    def announcer(self):
        for node in descendants(self.node):
            if node.getRoleName() == "alert":
                return node
        return None


def focus(field):
    field.queryComponent().grabFocus()
    wait_for(f"the focus in '{field.name}'", lambda: states(field).contains(pyatspi.STATE_FOCUSED))


def text_of(field):
    return field.queryText().getText(0, -1)


def tab_until(window, what, accept, limit=40):
    """Presses Tab until the focused control is the one wanted, as a screen-reader user listens."""
    for _ in range(limit):
        current = window.focused()
        if current is not None and accept(current):
            return current
        keys("Tab")
    fail(f"Tab never reached {what}")


def spelled_code(description):
    """The code from its spelled form "K maiuscola, x minuscola, 7 cifra, ...", read up to the first
    full stop (the Italian half)."""
    italian = description.split(".")[0]
    code = ""
    for part in italian.split(","):
        match = re.fullmatch(r"\s*(\S) (maiuscola|minuscola|cifra)\s*", part)
        if not match:
            fail(f"cannot read the spelled code from: {description!r}")
        code += match.group(1)
    return code


def dialog_text(dialog):
    return " ".join(
        node.name for node in descendants(dialog) if node.getRoleName() == "label" and node.name.strip()
    )


def the_box(app, title_pattern):
    def probe():
        for node in children(app):
            if re.search(title_pattern, node.name or "") and states(node).contains(pyatspi.STATE_SHOWING):
                return node
        return None

    return wait_for(f"a box titled /{title_pattern}/", probe)


def main():
    app = wait_for("the program on the accessibility bus", the_program, 30)
    form = Window(wait_for("the order window", lambda: next(
        (w for w in children(app) if "ORDER FORM" in (w.name or "")), None)))
    say("the order window is there")

    for name, text in [
        ("Nome - Name", "Mario"),
        ("Cognome - Surname", "Rossi"),
        ("Indirizzo e-mail - E-mail address", "mario.rossi@example.it"),
        ("Ripeti l'indirizzo e-mail - Rewrite the e-mail address", "mario.rossi@example.it"),
    ]:
        field = form.need("text", name)
        focus(field)
        type_text(text)
        wait_for(f"'{text}' in '{name}'", lambda: text_of(field) == text)
    say("name, surname and both addresses typed")

    # Send too early, as a customer may: the program says what needs attention.
    send = form.need("push button", "Invia ordine - Send order")
    focus(send)
    keys("Return")
    heard = wait_for("the announcement of what needs attention",
                     lambda: (form.announcer().name or "").startswith("Da controllare") and form.announcer().name)
    if "prodotto" not in heard or "product" not in heard:
        fail(f"the announcement does not name the product choice: {heard!r}")
    say(f"heard: {heard}")

    # The product list: Tab reaches its first product; the arrows move along it and Space chooses.
    first = tab_until(form, "the product list", lambda n: n.getRoleName() == "radio button")
    say(f"on the product list at '{first.name.split('(')[0].strip()}'")
    wanted = "KESTOLA VENTARO"
    for _ in range(10):
        current = form.focused()
        if current is not None and current.name.startswith(wanted):
            break
        keys("Down")
    else:
        fail(f"the arrow keys never reached {wanted}")
    keys("space")
    wait_for(f"{wanted} chosen", lambda: states(form.focused()).contains(pyatspi.STATE_CHECKED))
    say(f"chose {wanted}")

    # The Word question that the product asks.
    yes = tab_until(form, "the answer 'SI''", lambda n: n.getRoleName() == "check box" and n.name.startswith("SI'"))
    keys("space")
    wait_for("the answer ticked", lambda: states(yes).contains(pyatspi.STATE_CHECKED))
    say("answered the Word question: SI'")

    # The tick box of the code row, then the code, read from the code box's description.
    tick = tab_until(form, "the code row's tick box",
                     lambda n: n.getRoleName() == "check box" and n.name.startswith("Mostra il codice"))
    keys("space")
    code_box = form.need("text", "Casella del codice - Code box")
    wait_for("the focus in the code box", lambda: states(code_box).contains(pyatspi.STATE_FOCUSED))
    description = wait_for("the spelled code", lambda: code_box.description)
    code = spelled_code(description.replace("Da controllare - Needs attention. ", ""))
    announced = form.announcer().name or ""
    if spelled_code(announced.split(": ", 1)[-1]) != code:
        fail(f"the announcement and the code box disagree: {announced!r} / {description!r}")
    say(f"heard the code {code}")
    type_text(code)
    wait_for("the code typed", lambda: text_of(code_box) == code)
    if not states(tick).contains(pyatspi.STATE_CHECKED):
        fail("the tick box is no longer ticked")

    focus(send)
    keys("Return")
    thanks = the_box(app, r"^Prredazo$")
    text = dialog_text(thanks)
    if "Thank you for Your order." not in text or "Grazie per il Vs. ordine." not in text:
        fail(f"the thank-you box says: {text!r}")
    say("heard the thank-you box")
    keys("Return")

    sent = the_box(app, r"QRB SOFTWARE$")
    text = dialog_text(sent)
    if "The data have been sent successfully." not in text:
        fail(f"the last box says: {text!r}")
    say("heard that the data have been sent")
    keys("Return")


if __name__ == "__main__":
    main()
