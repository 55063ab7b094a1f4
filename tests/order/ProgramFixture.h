#pragma once

#include "TestSeams.h"
#include "platform/LocalTime.h"
#include "platform/MachineFacts.h"
#include "platform/RegionalFormats.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;

// Fixed answers for the machine's clock, regional formats and identity.
class FixedClock final : public platform::Clock {
public:
    platform::LocalDateTime time{2024, 3, 5, 14, 7, 33, 0};
    platform::LocalDateTime now() const override { return time; }
};

class FixedRegionalSettings final : public platform::RegionalSettings {
public:
    platform::RegionalFormats formats{"dd/MM/yyyy", {true, ":", false, false, "", ""}};
    platform::RegionalFormats current() const override { return formats; }
};

class FixedMachineFacts final : public platform::MachineFacts {
public:
    std::optional<std::string> address = "192.168.1.20";
    platform::VolumeInformation volume{true, "SYSTEM", 0x00A1B2C3u};
    std::optional<std::string> guid = "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}";
    // Each press of the send button reads the address once: the count of send sequences that ran.
    mutable int addressReads = 0;
    std::optional<std::string> LocalIPv4() const override {
        ++addressReads;
        return address;
    }
    platform::VolumeInformation Volume(char) const override { return volume; }
    std::optional<std::string> HardwareProfileGuid() const override { return guid; }
};

// What a customer typed, in the order of the fields (nullptr: left empty), and whether a product (one
// without the Word question) was chosen.
struct TypedForm {
    const char* name = "Mario";
    const char* surname = "Rossi";
    const char* mail = "a@b.it";
    const char* mail2 = "a@b.it";
    bool product = true;
};

// A freshly started program: its three forms, zeroed module state, the order window shown and active,
// a working folder of its own, and the seams answered by the test.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The customer's actions, as real input events.
    static void Type(QLineEdit* edit, const QString& text);
    static void Click(QAbstractButton* button);
    // A click that waits in the event queue until the event loop next runs.
    static void PostClick(QWidget* widget);
    // Sets the clock so that the time digit (the tens of seconds in HH:mm:ss) is the given one.
    void SetTimeDigit(int digit);
    // Types the fields that `typed` fills, in their order, then chooses the product if it says so.
    static void TypeForm(const TypedForm& typed);
    // Name, surname, both addresses and a product without the Word question.
    void FillForm(const QString& mail = QStringLiteral("mario.rossi@example.it"));
    // Ticks the code box and types the code of the picture shown.
    void PassChallenge();
    // A complete order: the form filled, a product that asks the Word question, answered "SI", and the
    // challenge passed.
    void FillWordOrder();
    QString WorkFile(const QString& name) const;

    RecordingBoxes boxes;
    RecordingProcess process;
    FixedClock clock;
    FixedRegionalSettings regional;
    FixedMachineFacts machine;

private:
    QTemporaryDir workDir_;
    QString previousDir_;
};

// A message waiting in the event queue. Each time the event loop lets it run it notes what `look` sees
// and waits again, until stop(): it shows where a handler lets pending messages run and what a click
// that was waiting there meets.
class WaitingMessage {
public:
    explicit WaitingMessage(std::function<QString()> look);
    ~WaitingMessage() { stop(); }
    WaitingMessage(const WaitingMessage&) = delete;
    WaitingMessage& operator=(const WaitingMessage&) = delete;
    void stop() { *active_ = false; }

    int runs = 0;
    QStringList seen; // what each run saw, a run that saw the same as the one before left out

private:
    void post();
    std::function<QString()> look_;
    std::shared_ptr<bool> active_ = std::make_shared<bool>(true);
};

// The labels that can be painted red, by name, and which of them are red now.
QStringList RedLabels();

// Appends to `heard` every sentence that the order window says to screen readers from now on, until the
// window goes; `heard` must live as long.
void RecordAnnouncements(QStringList& heard);
