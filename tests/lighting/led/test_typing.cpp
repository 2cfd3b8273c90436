// Hostile typing into every box of the two LED windows: no text freezes a window, closes it or
// reaches the error reporter.

#include "lighting/led/LEDPower.h"
#include "lighting/led/LedFixture.h"
#include "lighting/led/RODavovor.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The extremes aim at double arithmetic: 400 nines overflow to infinity, 1e308 overflows once
// multiplied by 2, and 1e-320 lies below the smallest normal double.
const QStringList kTexts = {"",        "0",      "-1",       "1e308", QString(400, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "99999999", "?",     "0.0001",           "12,5", "-",
                            ".",       "1E-5",   "40",       "-40"};

} // namespace

// QtTest calls init() before each data row, so the second window starts from rewritten LED lines,
// not from what typing in the first left behind.
class TestLedTyping : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        LedFixture::WriteLeds(LedFixture::SampleLines());
    }

    void windows_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("LEDPower") << 0;
        QTest::newRow("RODavovor") << 1;
    }

    void windows()
    {
        QFETCH(int, which);
        Dialogs::AnswerAll(vbOK);
        std::unique_ptr<ToolForm> w;
        QList<QLineEdit*> boxes;
        if (which == 0) {
            auto* led = new LEDPower;
            // The unique_ptr owns the window from here; led is a borrowed pointer for reaching its
            // members.
            w.reset(led);
            w->LoadForm();
            // Two rows in use: a white and a coloured LED; the other rows behave like row 3.
            led->Source[1]->setCurrentIndex(1);
            led->Source[2]->setCurrentIndex(4);
            boxes = {led->Lo, led->La};
            for (int i = 1; i <= 3; ++i)
                boxes << led->KN[size_t(i)] << led->KI[size_t(i)] << led->KP[size_t(i)];
        } else {
            w = std::make_unique<RODavovor>();
            w->LoadForm();
            static_cast<RODavovor*>(w.get())->CCTlab_Click(1);
            boxes = w->findChildren<QLineEdit*>();
        }
        for (QLineEdit* box : boxes) {
            // Tested when the loop reaches the box, so one that earlier typing disabled is
            // skipped.
            if (box->isReadOnly() || !box->isEnabled())
                continue;
            for (const QString& text : kTexts) {
                Ui::Type(box, text);
                // Cutting keeps the report readable: 12 characters of the typed text, and the last
                // 1500 of the joined dialog texts.
                QVERIFY2(w->IsLoaded() && w->isVisible(),
                         qPrintable(text.left(12) + " / " + Dialogs::Texts().join(" | ").right(1500)));
            }
        }
        // Dialogs are allowed; only those containing "Erreur" or "dans " fail the row.
        for (const QString& shown : Dialogs::Texts())
            QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral("dans ")),
                     qPrintable(shown));
        // A failed check returns before this line, leaving the unique_ptr to destroy the window.
        w->UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestLedTyping)
#include "test_typing.moc"
