#pragma once

// A tool's own file (such as "Balling.par") that is a link into a share is written at the tool's
// closing beside the windows, so that a share away holds back no closing: the write may still be
// under way, or have failed, when the program itself is closed. What the keeper typed is then either
// written or kept and told: the program's closing waits for those writes within a bound, and keeps
// what did not land in the data folder.

#include "shell/files/DoorTypes.h"
#include "shell/files/LinkedWork.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// How long the closing waits for a tool's own file handed aside, from the moment it was handed: the
// write's own bound, and a little more for a loaded machine.
inline constexpr int kOwnFileLandsMs = kFolderAnswerMs + 1000;

// A file kept aside for a tool's own file that holds the tool's values, with the bytes it held when
// looked at.
struct KeptWord {
    QString path;
    QByteArray bytes;
};

// Writes `bytes` to `path` (a link of the data folder) beside the windows, for the window titled
// `caption`, and notes it for the closing. `older`: the kept files of `path` standing now
// (OwnKeptWords), every one an older word than `bytes`.
void HandOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption,
                      const QList<KeptWord>& older = {});
// At the start: the words a write of a tool's own file was carrying when the program stopped (killed,
// or the computer stopped, before the write was over) are kept in the data folder as a closing keeps
// what did not land, noted for the start's box (TellKeptUntold), and come back at the window's next
// opening. Returns the files kept.
QStringList KeepCarriedWords();
// Notes, in the data folder `dataFolder`, that the window's newest values landed in its own file `path`
// (NoteLandedWord), where values are kept aside for it: those are older, and never come back over them.
// Where the note cannot be written, the kept files `older` (those standing before the write) that
// still hold what they held leave the data folder, journaled: no later start, which knows nothing of
// this program's memory, brings them back over the word that landed.
void NoteOwnFileLanded(const QString& dataFolder, const QString& path, const QList<KeptWord>& older = {});

// At the opening of the window of the tool's own file `path`, once its look at the file waited for the
// writes its earlier closings handed aside: the last of them that did not land, or is still held by
// the share, is kept in the data folder now, as the keeper's newest word for the file, which the
// opening then shows and puts back where the file answers (never the file's older values). The
// program's closing no longer counts those writes.
void SettleOwnFileBeforeOpening(const QString& path);

// At the program's closing: waits, the busy pointer shown, for the tools' own files handed aside,
// each no longer than kOwnFileLandsMs from when it was handed (not at all when none was). Each file
// whose last write did not land, or was not known to have landed by then, is kept in the data folder
// as "<name> non enregistré <date-heure>.par", journaled, and told in a box titled as its window, which
// names the kept file and the file it was for. Returns the files kept. Without `tell` (the session's
// end, nobody there to answer a box), the files kept are noted for the next start (NoteKeptUntold)
// instead of told.
QStringList SettleOwnFilesAtClosing(bool tell = true);

// A file the program kept in the data folder without telling the keeper (the session ended): the
// next start names it (TellKeptUntold), with, when the keeper has something to do for its values to
// come back (`remedy`, WriteRemedy's), the file `file` they are for.
void NoteKeptUntold(const QString& kept, const QString& remedy = {}, const QString& file = {});
// At the start: one box, titled `caption`, naming the files kept at the end of the last session that
// are still in the data folder; then they are forgotten. Returns those named.
QStringList TellKeptUntold(const QString& caption);

// What the keeper is told of the tool's own file `path` whose values are kept in `kept` ("" when
// even that could not be written); `nowhere`, when given, is where its link leads, which is not there.
// `why`, when given, is why the file was not written (WriteNotLandedCause); without it, the share it
// lies on did not answer in time.
// `remedy`, when given, is what the keeper can do for the file to be written (WriteRemedy): the box
// says it, and no longer that the values come back by themselves.
QString OwnFileKeptText(const QString& path, const QString& kept, const LinkEnd& nowhere = {},
                        const QString& why = {}, const QString& remedy = {});

// "Pour qu'elles <comeBack>, <remedy> : elles y reviendront à <when>.", of values kept aside whose
// return waits for what the keeper does.
QString RemedyText(const QString& remedy, const QString& comeBack, const QString& when);

// Why a write of a tool's own file did not land, in words for the keeper: its share did not answer
// (`shareAway`), or what the system's error `error` says (a full disk, a refusal), as the write found
// it; "" when it says nothing more than the failure.
QString WriteNotLandedCause(bool shareAway, int error);

// Why the tool's own file `path`, whose share did not answer at the window's opening, is not written
// at its closing: what the window shows was never read from it.
QString OwnFileAwayAtOpeningCause();
// The same, for a file the opening did not read for another reason: its helper stopped
// (`helperStopped`), or the system refused or failed the read (`error`).
QString OwnFileUnreadAtOpeningCause(bool helperStopped, int error);
// The opening's words on the tool's own file `path` that is there but could not be read (`error`), the
// window showing the values kept aside for it in `kept`, or its starting values.
QString OwnFileUnreadText(const QString& path, const QString& kept, int error);

// The opening's words on the tool's own file `path` that does not answer, when the window shows the
// values kept aside for it in `kept`.
QString OwnFileAwayKeptShownText(const QString& path, const QString& kept, bool helperStopped = false);

// The tool's own file `path` is a link that leads to `nowhere`, which is not there (a NAS not mounted
// over its empty mount point): what is written through it would land on the local disk, hidden once
// the NAS is back. Its window's values `bytes` are kept in the data folder now, as a closing keeps
// those that did not land, journaled and told (or, without `tell`, noted for the next start); they
// come back at an opening where the file answers. Returns the file kept, "" when none could be.
QString KeepOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption,
                         const LinkEnd& nowhere, bool tell, const QString& why = {});

// "a, b et c", the names of files as a sentence gives them.
QString NamesText(const QStringList& names);
// "<files> reste(nt) dans le dossier des données <its path> : <why>", of files kept aside that stay,
// `whyOne` for a file ("il …"), `whyMany` for several ("ils …").
QString KeptStayText(const QStringList& files, const QString& whyOne, const QString& whyMany);

// The keeper's first words on the tool's own file `path` whose link leads to `nowhere`, not there.
QString OwnLinkNowhereText(const QString& path, const LinkEnd& nowhere);

// The files of the data folder that keep values of the tool's own file `path` (names as
// SettleOwnFilesAtClosing makes them), oldest first, with their folder. Only regular files standing
// under such a name count: the listing takes names and kinds as the folder gives them and never looks
// through a link (one into a share that does not answer would hold the window for as long as it stays
// away), nor at any file another tool keeps.
QStringList KeptOwnFiles(const QString& path);

// Whether a file's whole bytes are the values a tool writes into its own file (its keys, each with as
// many values as the tool writes, nothing cut short): anything else under a kept name (a keeper's
// note, a file cut short) is no tool's kept values.
using OwnValuesCheck = std::function<bool(const QByteArray& bytes)>;

// The files of KeptOwnFiles(path) that hold the tool's own values (`own`), oldest first, read now.
QList<KeptWord> OwnKeptWords(const QString& path, const OwnValuesCheck& own);

// The newest of KeptOwnFiles(path) that holds the tool's own values (`own`), with its bytes; "" when
// none does.
QString NewestOwnKeptFile(const QString& path, const OwnValuesCheck& own, QByteArray* bytes = nullptr);

// At the opening of the window titled `caption`, whose own file `path` answers: the values its newest
// kept file holds (the keeper's latest) are written back into `path`, and once they are there every
// kept file of `path` that held its values up to that one leaves the data folder (the older ones hold
// earlier values the later closing replaced). A file under a kept name that does not hold the tool's
// values (`own`), or cannot be read, is left where it is, never taken nor removed, and named. Told in
// one box, as is a write back that failed: the files then stay for the next opening. False when
// nothing came back. With `box`, the box is handed back to be shown once the window shows the values
// it speaks of.
struct KeptReturnBox {
    QString text;
    int style = 0;
};
bool TakeBackKeptOwnFile(const QString& path, const QString& caption, const OwnValuesCheck& own,
                         KeptReturnBox* box = nullptr);
