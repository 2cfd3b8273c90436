#pragma once

// The keeper's identifier ("UserID") and the names it gives the keeper's files on the server.
//
// One rule holds wherever the identifier comes from (the identifier box, the settings file of an
// earlier version or one edited by hand): letters without accents, digits, "-" and "_", one to 24 of
// them. Every server name is made from the identifier by ServerNames::Keeper alone: it is the
// identifier itself when it keeps the rule, so two keepers whose identifiers differ never share a
// server name, and empty when it does not, so that nothing is sent or fetched under a name that
// could be another keeper's, or a path.

#include <QString>

constexpr int kUserIDMaxLength = 24;

// True when `id` keeps the rule.
bool IsValidUserID(const QString& id);
// `id` as a message names it: on one line, cut at 40 characters.
QString ShownUserID(const QString& id);
// The form of `text` that keeps the rule, to be proposed in its place: accented letters lose their
// accents ("José" gives "Jose"), any other character is dropped, and it is cut to 24. Empty when
// nothing of it is left.
QString CleanUserID(const QString& text);

namespace ServerNames {

// The part of every server name that the identifier gives: the identifier when it keeps the rule,
// else empty.
QString Keeper(const QString& id);

// The names below are empty when the identifier does not keep the rule, unless said otherwise.

// A logbook's base name in "LogBooks/" ("<id>-<tank>", "<id>" for the single-tank logbook 0, or
// "<id>-0" when the identifier ends in "-" and digits); its files are that name, ".", then "par" or
// a picture's name.
QString LogBook(const QString& id, int tank);
// The analysis history: "ICP-OES/<id>.log".
QString History(const QString& id);
// A statistics record, in "Stats" and in the server folder "Usage/": time stamp, identifier, ".use"
// (the time stamp alone before ".use" without an identifier).
QString UsageRecord(const QString& timeStamp, const QString& id);
// The log as "Usage/" receives it: "Usage/", time stamp, identifier, ".log" (no identifier: none).
QString UsageLog(const QString& timeStamp, const QString& id);
// An error report, in the reporter's folder and in "Error/": time stamp, identifier or "NEW" without one,
// ".err".
QString ErrorReport(const QString& timeStamp, const QString& id);
// The capture sent with it: time stamp, identifier (none without one), ".jpg".
QString ErrorCapture(const QString& timeStamp, const QString& id);
// A window picture put in "Shelter/": identifier (none without one), time stamp, ".jpg".
QString Hosted(const QString& id, const QString& timeStamp);

} // namespace ServerNames
