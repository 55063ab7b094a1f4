// The width of every caption of the order window: a label is widened to what its size hint asks for when
// its designed place is narrower, and the one measurement the program takes of a plain caption must come
// out as the size hint in every case, so that the window keeps its geometry.
#include "ProgramFixture.h"

#include "order/URedAzo.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

using LabelWidths = ProgramTest;

TEST_F(LabelWidths, EveryLabelIsItsDesignedWidthOrItsSizeHintWhicheverIsWider) {
    // The designed places, straight from the form description.
    QWidget designed;
    Ui::TFormOr form;
    form.setupUi(&designed);
    int widened = 0;
    for (const QLabel* place : designed.findChildren<QLabel*>()) {
        SCOPED_TRACE(place->objectName().toStdString());
        const auto* label = FormOr->findChild<QLabel*>(place->objectName());
        ASSERT_NE(label, nullptr);
        const int hint = label->sizeHint().width();
        // The address message takes exactly its caption's width, whatever its place; a label without a
        // caption (a picture) keeps its place.
        int expected = std::max(place->width(), hint);
        if (label == FormOr->LabMail)
            expected = hint;
        else if (label->text().isEmpty())
            expected = place->width();
        EXPECT_EQ(label->width(), expected);
        EXPECT_EQ(label->geometry().topLeft(), place->geometry().topLeft());
        EXPECT_EQ(label->height(), place->height());
        if (!label->text().isEmpty()) {
            EXPECT_EQ(CaptionWidth(label), hint);
        }
        widened += label->width() > place->width();
    }
    // The widening is exercised: some captions are wider than their places.
    EXPECT_GT(widened, 0);
}

// Labels that the one measurement does not cover, and plain ones it does, each in the order window's
// faces: the width must be the size hint's whichever way it is found.
struct Caption {
    const char* name;
    std::function<void(QLabel&)> arrange;
};

class CaptionWidths : public ProgramTest, public ::testing::WithParamInterface<Caption> {};

TEST_P(CaptionWidths, TheWidthIsTheSizeHints) {
    for (const QLabel* model : {FormOr->Label1, FormOr->Label2, FormOr->Label11, FormOr->LabMail}) {
        SCOPED_TRACE(model->objectName().toStdString());
        QLabel label(FormOr);
        label.setFont(model->font());
        label.setText(model->text());
        GetParam().arrange(label);
        EXPECT_EQ(CaptionWidth(&label), label.sizeHint().width());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CaptionWidths,
    ::testing::Values(Caption{"plain",
                              [](QLabel&) {
                              }},
                      Caption{"right_aligned",
                              [](QLabel& l) {
                                  l.setAlignment(Qt::AlignRight);
                              }},
                      Caption{"centred",
                              [](QLabel& l) {
                                  l.setAlignment(Qt::AlignCenter);
                              }},
                      Caption{"with_a_tab",
                              [](QLabel& l) {
                                  l.setText(l.text() + QStringLiteral("\tfine"));
                              }},
                      Caption{"two_lines",
                              [](QLabel& l) {
                                  l.setText(l.text() + QStringLiteral("\nand a longer second line"));
                              }},
                      Caption{"right_to_left",
                              [](QLabel& l) {
                                  l.setText(QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ") +
                                            l.text());
                              }},
                      Caption{"contents_margins",
                              [](QLabel& l) {
                                  l.setContentsMargins(3, 1, 7, 1);
                              }},
                      Caption{"rich_text",
                              [](QLabel& l) {
                                  l.setTextFormat(Qt::RichText);
                                  l.setText(QStringLiteral("<b>") + l.text() + QStringLiteral("</b>"));
                              }},
                      Caption{"looks_like_rich_text",
                              [](QLabel& l) {
                                  l.setText(QStringLiteral("<i>") + l.text() + QStringLiteral("</i>"));
                              }},
                      Caption{"word_wrap",
                              [](QLabel& l) {
                                  l.setWordWrap(true);
                              }},
                      Caption{"indent",
                              [](QLabel& l) {
                                  l.setIndent(9);
                              }},
                      Caption{"margin",
                              [](QLabel& l) {
                                  l.setMargin(4);
                              }},
                      Caption{"frame",
                              [](QLabel& l) {
                                  l.setFrameShape(QFrame::Box);
                              }},
                      Caption{"minimum_width",
                              [](QLabel& l) {
                                  l.setMinimumWidth(40);
                              }},
                      Caption{"shortcut",
                              [](QLabel& l) {
                                  l.setText(QStringLiteral("&") + l.text());
                                  l.setBuddy(FormOr->EdN1);
                              }}),
    [](const ::testing::TestParamInfo<Caption>& info) { return std::string(info.param.name); });

} // namespace
