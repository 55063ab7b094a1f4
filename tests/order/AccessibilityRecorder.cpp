/*
 * Records what the program tells screen readers by installing a static Qt accessibility update
 * handler. The handler appends each event, with the sender's object name, accessible name and
 * description, to the recorder held in a file-level pointer. The constructor sets that pointer
 * before installing the handler and then switches platform accessibility on. The destructor undoes
 * these steps in reverse and reinstalls the handler that was there before. Because there is one
 * pointer, events go to the most recently built recorder.
 */
#include "AccessibilityRecorder.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

AccessibilityRecorder* listening = nullptr;

// Platforms without accessibility support return null here, and then nothing is switched.
void SetAccessibilityActive(bool active) {
    if (QPlatformAccessibility* accessibility =
            QGuiApplicationPrivate::platformIntegration()->accessibility())
        accessibility->setActive(active);
}

} // namespace

AccessibilityRecorder::AccessibilityRecorder() {
    listening = this;
    previous_ = QAccessible::installUpdateHandler(&AccessibilityRecorder::Hear);
    SetAccessibilityActive(true);
}

AccessibilityRecorder::~AccessibilityRecorder() {
    SetAccessibilityActive(false);
    QAccessible::installUpdateHandler(previous_);
    listening = nullptr;
}

void AccessibilityRecorder::Hear(QAccessibleEvent* event) {
    if (!listening)
        return;
    QAccessibleInterface* accessible = event->accessibleInterface();
    // The object comes from the accessible interface when there is one, and otherwise from the
    // event itself.
    const QObject* object = accessible ? accessible->object() : event->object();
    HeardEvent heard{event->type(), object ? object->objectName() : QString(), QString(), QString()};
    // Name and description are read only from a valid interface; otherwise they stay empty.
    if (accessible && accessible->isValid()) {
        heard.name = accessible->text(QAccessible::Name);
        heard.description = accessible->text(QAccessible::Description);
    }
    listening->events.append(heard);
}

// Scans backward, so the newest focus event wins.
qsizetype AccessibilityRecorder::lastFocus() const {
    for (qsizetype i = events.size() - 1; i >= 0; --i)
        if (events[i].type == QAccessible::Focus)
            return i;
    return -1;
}
