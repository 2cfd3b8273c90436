#include "shell/dialogs/DateTime.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/platform/DialogHost.h"

#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int Px(int twips)
{
    return twips / 15;
}

QString TwoDigits(int value)
{
    return (QStringLiteral("0") + QString::number(value)).right(2);
}

// The number in characters `from` (counted from 1) to `from + length - 1` of the value.
int Field(const QString& text, int from, int length)
{
    return int(Val(text.mid(from - 1, length)));
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

int Selected(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : int(Val(list->currentText()));
}

} // namespace

DateTime::DateTime(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateTime"));
    setWindowTitle(QStringLiteral("Modifiez Date et Heure puis fermez cette fenêtre"));
    setModal(true);

    auto makeList = [this](const char* name) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setEditable(false);
        list->setMaxVisibleItems(12);
        return list;
    };
    DTDay = makeList("DTDay");
    DTMonth = makeList("DTMonth");
    DTYear = makeList("DTYear");
    DTHour = makeList("DTHour");
    DTmin = makeList("DTmin");
    DTSec = makeList("DTSec");

    // The designed places, widened where the style needs more room for two digits and the arrow,
    // so that no number is cut.
    struct Place {
        QComboBox* list;
        int gapBefore; // pixels between the previous list and this one
        int width;
        const char* separator;
    };
    const int twoDigits =
        std::max(Px(615), DTDay->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 36);
    const int fourDigits =
        std::max(Px(855), DTDay->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 36);
    const Place places[] = {
        {DTDay, Px(120), twoDigits, nullptr}, {DTMonth, Px(105), twoDigits, "/"},
        {DTYear, Px(105), fourDigits, "/"},   {DTHour, Px(225), twoDigits, nullptr},
        {DTmin, Px(105), twoDigits, ":"},     {DTSec, Px(105), twoDigits, ":"},
    };
    const int top = Px(120);
    const int height = std::max(Px(360), DTDay->sizeHint().height());
    int x = 0;
    for (const Place& p : places) {
        if (p.separator) {
            auto* mark = new QLabel(QString::fromLatin1(p.separator), this);
            mark->setAlignment(Qt::AlignCenter);
            mark->setGeometry(x, top, p.gapBefore, height);
        }
        x += p.gapBefore;
        p.list->setGeometry(x, top, p.width, height);
        x += p.width;
    }
    // The window has no button: its title is the only word on how to finish, and a window manager
    // cuts a title longer than the window in its own font. The same words stand whole under the
    // lists, the window widened to them when they need it. The window is also made as wide as the
    // title in a bold face of the same size, the usual title font, beside the frame's icon and three
    // buttons (about a line's height each, with their gaps), so that the title itself is whole too
    // under the common window managers.
    auto* instruction = new QLabel(windowTitle(), this);
    instruction->setObjectName(QStringLiteral("Instruction"));
    const int below = top + height + Px(120);
    const QSize words = instruction->sizeHint();
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int titleWidth = title.horizontalAdvance(windowTitle()) + 8 * title.height();
    const int width = std::max({Px(4770), x + Px(120), Px(120) + words.width() + Px(120), titleWidth});
    instruction->setGeometry((width - words.width()) / 2, below, words.width(), words.height());
    setFixedSize(width, std::max(Px(600), below + words.height() + Px(120)));

    // Year first: the list the user most often changes has the focus when the window opens.
    setTabOrder(DTYear, DTMonth);
    setTabOrder(DTMonth, DTDay);
    setTabOrder(DTDay, DTHour);
    setTabOrder(DTHour, DTmin);
    setTabOrder(DTmin, DTSec);

    connect(DTMonth, &QComboBox::currentIndexChanged, this, [this] { DTMonth_Click(); });
    connect(DTYear, &QComboBox::currentIndexChanged, this, [this] { DTYear_Click(); });
}

void DateTime::Form_Load()
{
    const QString value = G_DateTimeText;
    const int thisYear = ShellNow().date().year();
    for (QComboBox* list : {DTDay, DTMonth, DTYear, DTHour, DTmin, DTSec})
        list->clear();
    // The years run from 2000 to this one, widened to the value's own year (a record written on a
    // computer whose clock was ahead, or an old one), so that the window opens on the value's date.
    int year = Field(value, 7, 4);
    if (year < 1 || year > 9999)
        year = thisYear;
    for (int y = std::min(2000, year); y <= std::max(thisYear, year); ++y)
        DTYear->addItem(QString::number(y));
    for (int i = 0; i <= 59; ++i) {
        if (i <= 23)
            DTHour->addItem(TwoDigits(i));
        DTmin->addItem(TwoDigits(i));
        DTSec->addItem(TwoDigits(i));
        if (i >= 1 && i <= 12)
            DTMonth->addItem(TwoDigits(i));
    }

    // Fields that are not numbers in range are brought to the nearest value the lists hold.
    DTMonth->setCurrentIndex(Clamp(Field(value, 4, 2), 1, 12) - 1);
    DTYear->setCurrentIndex(DTYear->findText(QString::number(year)));
    FillDays(std::max(1, Field(value, 1, 2)));
    DTHour->setCurrentIndex(Clamp(Field(value, 12, 2), 0, 23));
    DTmin->setCurrentIndex(Clamp(Field(value, 15, 2), 0, 59));
    DTSec->setCurrentIndex(Clamp(Field(value, 18, 2), 0, 59));
    DTYear->setFocus();
    opened_ = value;
    openedChoice_ = Chosen();
}

void DateTime::FillDays(int day)
{
    const int year = Selected(DTYear);
    const int month = DTMonth->currentIndex() + 1;
    const int length = QDate(year, Clamp(month, 1, 12), 1).daysInMonth();
    if (DTDay->count() == length)
        return;
    DTDay->clear();
    for (int d = 1; d <= length; ++d)
        DTDay->addItem(TwoDigits(d));
    DTDay->setCurrentIndex(std::min(length, std::max(1, day)) - 1);
}

void DateTime::DTMonth_Click()
{
    if (DTMonth->currentIndex() >= 0 && DTDay->currentIndex() >= 0)
        FillDays(Selected(DTDay));
}

void DateTime::DTYear_Click()
{
    if (DTMonth->currentIndex() >= 0 && DTDay->currentIndex() >= 0)
        FillDays(Selected(DTDay));
}

QString DateTime::Chosen() const
{
    auto two = [](const QComboBox* list) { return (QStringLiteral("0") + list->currentText()).right(2); };
    return two(DTDay) + u'/' + two(DTMonth) + u'/' + DTYear->currentText() + u' ' + two(DTHour) + u':' +
           two(DTmin) + u':' + two(DTSec);
}

void DateTime::Form_QueryUnload()
{
    // Left as it opened, the window changed nothing: the value goes back as it came, even where the
    // lists could only show it brought into their range.
    const QString chosen = Chosen();
    G_DateTimeText = chosen == openedChoice_ ? opened_ : chosen;
}

void ShowDateTime(QWidget* parent)
{
    DateTime window(parent);
    window.Form_Load();
    if (QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("DateTime");
    call.title = window.windowTitle();
    call.text = G_DateTimeText;
    call.window = &window;
    RunDialog(call, [&]() -> QVariant { return window.exec(); });
    window.Form_QueryUnload();
}
