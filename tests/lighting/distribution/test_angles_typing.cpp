// Hostile typing into every box of the light-distribution window, each followed by a drawing: no text
// freezes the window, closes it or reaches the error reporter.

#include "lighting/distribution/Angles.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QStringList kTexts = {"",        "0",      "-1",       "1e308", QString(40, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "99999999", "?",     "0.0001",          "12,5", "-",
                            ".",       "1E-5"};
} // namespace

class TestAnglesTyping : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void everyBox();
};

void TestAnglesTyping::everyBox()
{
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    w.Allumer_Click();
    const QList<QLineEdit*> boxes = w.findChildren<QLineEdit*>();
    int index = 0;
    for (QLineEdit* box : boxes) {
        ++index;
        if (box->isReadOnly() || !box->isEnabled())
            continue;
        const QString before = box->text();
        for (const QString& text : kTexts) {
            Ui::Type(box, text);
            QVERIFY2(w.IsLoaded() && w.isVisible(),
                     qPrintable(QString::number(index) + " <- " + text + " : " + Dialogs::LastText()));
        }
        w.Calcul_Click();
        QVERIFY2(w.IsLoaded() && w.isVisible() && w.Frame->isEnabled(), qPrintable(QString::number(index)));
        Ui::Type(box, before);
    }
    for (const QString& shown : Dialogs::Texts())
        QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral(" dans ")),
                 qPrintable(shown));
}

PELVARION_TEST_MAIN(TestAnglesTyping)
#include "test_angles_typing.moc"
