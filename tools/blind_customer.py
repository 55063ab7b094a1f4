#!/usr/bin/python3
"""A customer who cannot see the screen orders through the screen-reader interface (AT-SPI) and the
keyboard alone: no screen pixel is read and no place on the screen is clicked.

The customer sends too early, again and again, as a customer may: each time the fault is found by where
the focus lands and what that control says (its name and description), as a screen reader reads a focused
control on every platform; announcements are not listened to.

Run by tools/blind-customer, which starts the display, the accessibility bus, the demo FTP server and the
program. Every step waits for what a screen reader would hear and fails with a message when it does not
come within its time bound.
"""
import os
import re
import shutil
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
    """The code from its spelled form "K maiuscola, x minuscola, 7 cifra, ...", which a description
    carries after what is wrong (the Italian half, up to its full stop)."""
    match = re.search(r"(?:\S (?:maiuscola|minuscola|cifra)(?:, |\.))+", description)
    if not match:
        fail(f"cannot read the spelled code from: {description!r}")
    return "".join(part.strip()[0] for part in match.group(0).rstrip(".").split(","))


NEEDS_ATTENTION = "Da controllare - Needs attention"


def fault_found(window, role, name, says, before=None):
    """Waits until the focus has landed on the control (after a send or a tick) and reads what it says
    is wrong, as a screen reader reads a focused control: its name and description."""

    def probe():
        current = window.focused()
        if current is None or current.getRoleName() != role or not current.name.startswith(name):
            return None
        description = current.description or ""
        if not description.startswith(NEEDS_ATTENTION) or says not in description:
            return None
        return current if before is None or before(current) else None

    found = wait_for(f"the focus on the {role} '{name}' saying '{says}'", probe)
    say(f"the focus is on '{found.name}': {found.description}")
    return found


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

    # The name, but not yet the surname, and an address with a slip in it, twice.
    for name, text in [
        ("Nome - Name", "Mario"),
        ("Indirizzo e-mail - E-mail address", "mario..rossi@example.it"),
        ("Ripeti l'indirizzo e-mail - Rewrite the e-mail address", "mario..rossi@example.it"),
    ]:
        field = form.need("text", name)
        focus(field)
        type_text(text)
        wait_for(f"'{text}' in '{name}'", lambda: text_of(field) == text)
    say("the name and the address typed twice")
    send = form.need("push button", "Invia ordine - Send order")

    # Each send finds the next fault; the customer learns of it only from where the focus lands and
    # what that control says, never from an announcement.
    def send_and_find(role, name, says, before=None):
        focus(send)
        keys("Return")
        return fault_found(form, role, name, says, before)

    surname = send_and_find("text", "Cognome - Surname", "nome e cognome")
    type_text("Rossi")
    mail = send_and_find("text", "Indirizzo e-mail - E-mail address", ": Invalid character!")
    keys("ctrl+a")
    type_text("mario.rossi@example.it")
    wait_for("the address corrected", lambda: text_of(mail) == "mario.rossi@example.it")
    # The repetition still holds the old address: the send empties it.
    repeat = send_and_find("text", "Ripeti l'indirizzo e-mail", "ripetere lo stesso indirizzo")
    type_text("mario.rossi@example.it")
    wait_for("the address repeated", lambda: text_of(repeat) == "mario.rossi@example.it")
    if text_of(surname) != "Rossi":
        fail(f"the surname reads {text_of(surname)!r}")

    # The product list, entered at its first product: the arrows move along it and Space chooses.
    first = send_and_find("radio button", "KESTOLA", "scegliere un prodotto")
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
    yes = send_and_find("check box", "SI'", "MS Word")
    keys("space")
    wait_for("the answer ticked", lambda: states(yes).contains(pyatspi.STATE_CHECKED))
    say("answered the Word question: SI'")

    # The code row: no code shown yet, so the tick box that shows one; then the code box, which spells it.
    tick = send_and_find("check box", "Mostra il codice", "spuntare")
    keys("space")
    code_box = form.need("text", "Casella del codice - Code box")
    wait_for("the focus in the code box", lambda: states(code_box).contains(pyatspi.STATE_FOCUSED))
    description = wait_for("the spelled code", lambda: code_box.description)
    code = spelled_code(description)
    say(f"heard the code {code}")
    # A slip of the finger: the send refuses the code and the focus stays on the code box, which says so
    # and spells the code again.
    type_text(code[:-1])
    send_and_find("text", "Casella del codice", "copiare il codice", lambda n: text_of(n) == "")
    if spelled_code(code_box.description) != code:
        fail(f"the code box now spells another code: {code_box.description!r}")
    type_text(code)
    wait_for("the code typed", lambda: text_of(code_box) == code)
    if not states(tick).contains(pyatspi.STATE_CHECKED):
        fail("the tick box is no longer ticked")

    focus(send)
    keys("Return")
    thanks = the_box(app, r"^Prredazo$")
    # While the box is up the local file still holds the record that went to the server; the instructions
    # replace it afterwards.
    shutil.copyfile(os.environ["PRREDAZO_ORDER_FILE"], os.environ["PRREDAZO_RECORD_COPY"])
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
