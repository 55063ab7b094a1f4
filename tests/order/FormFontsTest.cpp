// The faces, sizes and widths the order window's text is drawn in: the form description names Windows
// fonts, and each must come out as the installed stand-in at its size, narrowed, whatever way the program
// resolves them.
#include "ProgramFixture.h"

#include "app/FormSet.h"
#include "mailcheck/UnVerMail.h"
#include "order/URedAzo.h"
#include "transfer/UnFTP.h"

#include <QFontInfo>

#include <set>

namespace {

struct DrawnFont {
    const char* face; // as the font database names the face in use
    int pixelSize;
    bool bold;
    std::vector<const char*> widgets;
};

const std::vector<DrawnFont> OrderWindowFonts = {
    {"Liberation Sans", 13, false, {"TFormOr", "Bevel1", "Bevel2",    "Bevel3",      "Bevel4", "Bevel5",
                                    "Image2",  "Image3", "Image4",    "Image5",      "Image6", "Image7",
                                    "Image8",  "Image9", "EdAllDtHs", "EdN1",        "EdMail", "EdMail2",
                                    "EdCgn1",  "Panel1", "Image10",   "CheckBoxPriv"}},
    {"Liberation Sans", 11, false, {"LabEdN1",       "LabMail2",       "LabMail",        "Label13",
                                    "LabMail3",      "LabelWord",      "Label12",        "Label6",
                                    "RadioGroup1",   "RadioBKestola",  "RadioBPlumatto", "RadioBVentaro",
                                    "RadioBLomberk", "RadioBTorvIta",  "RadioBTorvIng",  "RadioBTorvFra",
                                    "RadioBTorvEsp", "RadioBDruvella", "RadioBTiborne",  "RadioBsi",
                                    "RadioBno"}},
    {"Liberation Sans", 13, true, {"Label1", "BitBCatalogo", "Button1"}},
    {"Liberation Sans", 12, true, {"Label11"}},
    {"Liberation Sans Narrow", 9, false, {"Label2", "Label9"}},
    {"Liberation Sans Narrow", 8, true, {"Label3"}},
    {"Liberation Sans Narrow", 8, false, {"Label4"}},
    {"Liberation Sans Narrow", 5, false, {"EdProdQRB", "EdN2", "EdAdr", "EdCity", "EdCountry"}},
    {"DejaVu Sans", 13, true, {"EdRis"}},
};

using FormFonts = ProgramTest;

TEST_F(FormFonts, EveryControlDrawsInItsStandInFaceAtItsSizeNarrowed) {
    std::set<QString> covered;
    for (const DrawnFont& expected : OrderWindowFonts) {
        for (const char* name : expected.widgets) {
            SCOPED_TRACE(name);
            const QWidget* widget = FormOr->objectName() == QLatin1String(name)
                                        ? FormOr
                                        : FormOr->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(widget, nullptr);
            const QFontInfo drawn(widget->font());
            EXPECT_EQ(drawn.family(), QLatin1String(expected.face));
            EXPECT_EQ(drawn.pixelSize(), expected.pixelSize);
            EXPECT_EQ(drawn.bold(), expected.bold);
            EXPECT_EQ(widget->font().stretch(), 95);
            covered.insert(QLatin1String(name));
        }
    }
    // A control added to the form is drawn narrowed too, and belongs in the table above.
    for (const QWidget* widget : FormOr->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName() == QLatin1String("Announcer"))
            continue;
        EXPECT_TRUE(covered.count(widget->objectName())) << widget->objectName().toStdString();
    }
}

TEST_F(FormFonts, TheHiddenFormsAreNarrowedAlike) {
    // Their fonts share the order window's faces instead of loading unnarrowed ones of their own.
    for (const QWidget* form : std::initializer_list<const QWidget*>{FormFTP, ForVerMail}) {
        EXPECT_EQ(form->font().stretch(), 95) << form->objectName().toStdString();
        for (const QWidget* widget : form->findChildren<QWidget*>())
            EXPECT_EQ(widget->font().stretch(), 95) << widget->objectName().toStdString();
    }
}

} // namespace
