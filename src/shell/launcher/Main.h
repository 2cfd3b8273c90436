#pragma once

#include "shell/errors/ReportedWindow.h"

// The launcher window: its menus, the five frames of tool buttons, the disclaimer, and the start of
// every tool with its statistics record.

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class ToolForm;

class Main : public QMainWindow, public ReportedWindow {
    Q_OBJECT
public:
    bool StaysOpenAfterFailure() const override { return true; }
    void CloseAfterFailure() override {}
    int HelpAnchor() const override { return HelpContextID; }
    explicit Main(QWidget* parent = nullptr);
    // Builds and shows the launcher, then the disclaimer; the catalogues are refreshed once it is
    // answered, each as its answer comes. False when the user refused it.
    bool Form_Load();
    // Shows the launcher with its caption and user name, before anything from the server is known:
    // the start-up's first window. Form_Load shows it when nobody has yet.
    void ShowLauncher();
    void Programme_Click(int index);
    // The closing sequence: closes the open tools, may invite to the forum, sends the statistics
    // and the log. Run once when the launcher closes.
    void Form_Unload();

    void Contact_Click();
    void Help_Click(int index);
    void QJT_Click();

    // Menus: the user's identifier (to change it), then "Contact", "Aide" and the forum at the right.
    QMenu* User = nullptr;
    QAction* ChangeUser = nullptr;
    QAction* Contact = nullptr;
    QMenu* Aide = nullptr;
    QAction* QJT = nullptr;
    // Tool buttons by tool index 1 to 23 (0 unused) and the frames that hold them, top down.
    std::array<QPushButton*, 24> Programme{};
    std::array<QGroupBox*, 5> Frames{};
    // The page the buttons stand on: the central widget, or, on a screen that cannot hold the
    // launcher whole, the page its scroll area shows.
    QWidget* Contents() const;

    // Built the first time a button is pressed (null until then).
    std::array<QPointer<ToolForm>, 24> Tools{};
    std::array<QString, 24> ToolIds{};
    QString UsageDetail;
    QDateTime StartTime;
    int HelpContextID = 0;

    // "Pelvarion <version>", with " Beta" when the running version is newer than the published one.
    static QString CaptionFor(const QString& version, const QString& latest);
    // The info text of the version file when there is one the user has not dismissed ("" otherwise);
    // `infoVersion` receives the info version read.
    static QString ReadInfoText(QString* infoVersion = nullptr);
    // The disclaimer text, without the info part.
    static QString DisclaimerText();
    // The fast-start question for `count` starts in `minutes` minutes before opening `caption`.
    static QString FastStartText(int count, long long minutes, const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The launcher's title, which every tool's caption and every launcher box carries.
    void SetCaption(const QString& caption);
    void BuildMenus();
    void BuildButtons();
    void PlaceOnWorkArea();
    void AlignBelowRow();
    void RefreshCatalogues();
    void ShowUserID();
    class QHBoxLayout* below_ = nullptr;
    class QScrollArea* scroller_ = nullptr;
    qsizetype nextCatalogue_ = 0;
    bool refreshingCatalogues_ = false;
};

// The launcher's single instance.
Main& MainWindow();

// At the start: one box, titled `caption`, naming the copies the start's settling kept because they
// hold what their file lacks (TakeCopiesKeptAtStart): a save cut short left them, and the keeper is
// never told of them in the journal alone. Nothing when there are none.
void TellCopiesKeptAtStart(const QString& caption);
// The same once the start's settling aside is over, from the event loop: the start never waits for it.
void TellCopiesKeptOnceSettled(const QString& caption);
