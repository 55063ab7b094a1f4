#pragma once

#include <QLabel>

// Speaks a sentence to screen readers without showing anything: a label of no size whose accessible
// role is an alert. Each announcement sets its name and shows it afresh, which screen readers read out
// as they read an alert that appears. Sighted users see nothing, since the label has no pixels. Each
// sentence also goes to the system's notifications for screen readers (SystemNotifications.h).
class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& text);
    // The last sentence announced; empty before the first.
    QString lastAnnouncement() const { return accessibleName(); }

signals:
    void announced(const QString& text);
};
