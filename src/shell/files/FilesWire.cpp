/*
 * Turns the structs of FilesWire.h into HelperWire messages (a kind letter and a row of byte
 * fields) and back. Request and answer fields are found by position through the two enums, and the
 * tables of letters and words serve both directions. The Decode functions check the number of
 * fields before they index one, and the longer ones fill a local value that is handed over only
 * once all of it has been read. The small functions at the top fix the one shape a flag, a number,
 * a path list or an entry list may have. Nothing is kept between calls.
 */
#include "FilesWire.h"

#include <QByteArrayList>
#include <QChar>
#include <QFile>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace {

// The kind letters of the messages.
constexpr char kAnswerKind = 'R';
constexpr char kQuestionKind = '?';
constexpr char kReplyKind = '!';
constexpr char kJournalKind = 'j';
constexpr char kBeatKind = 'b';
// Case matters: 's' stops a write, while 'S' in kRequestKinds is a Settle request.
constexpr char kStopKind = 's';

struct KindLetter {
    FilesRequest::Kind kind;
    char letter;
};
// Encode and Decode both search this table, so each Kind needs a row and a letter no other row
// has. Read shares 'R' with the answer: what separates the two is the Decode that is called and
// its field count, 10 for a request against 17 for an answer.
constexpr KindLetter kRequestKinds[] = {
    {FilesRequest::Kind::Write, 'W'},      {FilesRequest::Kind::Read, 'R'},
    {FilesRequest::Kind::MakeFolder, 'M'}, {FilesRequest::Kind::HoldsFiles, 'L'},
    {FilesRequest::Kind::List, 'N'},       {FilesRequest::Kind::Look, 'I'},
    {FilesRequest::Kind::Settle, 'S'},     {FilesRequest::Kind::Remove, 'X'},
    {FilesRequest::Kind::Rename, 'V'},     {FilesRequest::Kind::RemoveTree, 'T'},
    {FilesRequest::Kind::MakeWritable, 'P'},
};

// The request's fields, in the order they travel.
enum RequestField {
    kPath,
    kBytes,
    kDataPath,
    kSuffix,
    kFlags,
    kKeepAs,
    kKeepLike,
    kTo,
    kKnownDigests,
    kMostBytes,
    // Not a field but their number: Encode sizes the message by it and Decode refuses any other
    // count, so a new field goes above it.
    kRequestFields
};

// The digests of the versions a write knows: SHA-256, each in hexadecimal, separated by commas.
constexpr qsizetype kDigestBytes = 32;

// The answer's fields, in the order they travel.
enum AnswerField {
    // Both enums are unscoped in one namespace, so a name they would share takes "Answer" here:
    // kAnswerBytes beside kBytes.
    kDone,
    kError,
    kAnswerBytes,
    kKept,
    kRefused,
    kPlaced,
    kEmptied,
    kAnswerKeepAs,
    kKeptAlso,
    kOwn,
    kEntries,
    kFactsExists,
    kFactsLink,
    kFactsKind,
    kFactsSize,
    kFactsModified,
    kFactsOwnerWrites,
    kAnswerFields
};

// The request's yes-or-no fields, one letter each in one field.
struct FlagLetter {
    bool FilesRequest::*flag;
    char letter;
};
// Only the flags that are true are sent: refetchable with guarded travels as "rg", none as an
// empty field. A flag of FilesRequest without a row here would arrive as false.
constexpr FlagLetter kFlagLetters[] = {
    {&FilesRequest::refetchable, 'r'},   {&FilesRequest::checksBeforeCommit, 'c'},
    {&FilesRequest::guarded, 'g'},       {&FilesRequest::knowsVersion, 'k'},
    {&FilesRequest::settlesFolder, 'd'}, {&FilesRequest::notesLanded, 'l'},
};

struct AboutWord {
    FilesQuestion::About about;
    const char* word;
};
constexpr AboutWord kAbouts[] = {
    {FilesQuestion::About::Commit, "commit"},
    {FilesQuestion::About::Known, "known"},
};

struct EntryLetter {
    EntryKind kind;
    char letter;
};
constexpr EntryLetter kEntryKinds[] = {
    {EntryKind::File, 'f'}, {EntryKind::Folder, 'd'}, {EntryKind::Link, 'l'}, {EntryKind::Other, 'o'}};

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

// Leaves `value` as it was when the field is neither "0" nor "1".
bool ReadFlag(const std::string& field, bool& value)
{
    if (field != "0" && field != "1")
        return false;
    value = field == "1";
    return true;
}

std::string Number(long long value)
{
    return std::to_string(value);
}

// The whole field must be the number: "12x" stops before the end, an empty field holds nothing,
// and a value too large for Integer sets `failure`. "12x" has already put 12 into `value` when it
// is refused, so callers read into something they can throw away.
template <typename Integer> bool ReadNumber(const std::string& field, Integer& value)
{
    const char* end = field.data() + field.size();
    const auto [at, failure] = std::from_chars(field.data(), end, value);
    return !field.empty() && failure == std::errc() && at == end;
}

char LetterOf(EntryKind kind)
{
    for (const EntryLetter& e : kEntryKinds)
        if (e.kind == kind)
            return e.letter;
    return 'o';
}

bool KindOf(char letter, EntryKind& kind)
{
    for (const EntryLetter& e : kEntryKinds)
        if (e.letter == letter) {
            kind = e.kind;
            return true;
        }
    return false;
}

// Paths joined by a character no path holds.
std::string Paths(const QStringList& paths)
{
    return Field(paths.join(QChar(0)));
}

// Skipping empty parts makes an empty field an empty list instead of a list of one empty path. An
// empty path inside a list is therefore lost on the way.
QStringList PathsOf(const std::string& field)
{
    return TextOf(field).split(QChar(0), Qt::SkipEmptyParts);
}

// Each entry its kind's letter then its name, as the system names it, ended by a NUL.
std::string Entries(const QList<FolderEntry>& entries)
{
    std::string out;
    for (const FolderEntry& entry : entries) {
        out += LetterOf(entry.kind);
        out += Field(entry.name);
        out += '\0';
    }
    return out;
}

// "fa", NUL, "dbc", NUL reads as the file "a" and the folder "bc": the first NUL is at 2, the next
// entry starts at 3, its NUL is at 6, and 7 is the field's size, which ends the loop.
bool ReadEntries(const std::string& field, QList<FolderEntry>& entries)
{
    entries.clear();
    size_t at = 0;
    while (at < field.size()) {
        const size_t end = field.find('\0', at);
        // An entry takes at least two bytes before its NUL, the letter and one of the name. A last
        // entry without its NUL is refused as cut short.
        if (end == std::string::npos || end - at < 2)
            return false;
        FolderEntry entry;
        if (!KindOf(field[at], entry.kind))
            return false;
        entry.name = TextOf(field.substr(at + 1, end - at - 1));
        entries << entry;
        at = end + 1;
    }
    return true;
}

} // namespace

std::string Field(const QString& text)
{
    // The conversion goes by the array's length, not up to a first NUL, so the NULs that Paths
    // puts between its paths survive.
    return QFile::encodeName(text).toStdString();
}

QString TextOf(const std::string& field)
{
    return QFile::decodeName(QByteArray::fromStdString(field));
}

namespace FilesWire {

HelperWire::Message Encode(const FilesRequest& request)
{
    HelperWire::Message message;
    for (const KindLetter& k : kRequestKinds)
        if (k.kind == request.kind)
            message.kind = k.letter;
    std::string flags;
    for (const FlagLetter& f : kFlagLetters)
        if (request.*f.flag)
            flags += f.letter;
    message.fields.resize(kRequestFields);
    message.fields[kPath] = Field(request.path);
    // File content goes as raw bytes; Field would treat it as a name and could change it.
    message.fields[kBytes] = request.bytes.toStdString();
    message.fields[kDataPath] = Field(request.dataPath);
    message.fields[kSuffix] = Field(request.suffix);
    message.fields[kFlags] = flags;
    message.fields[kKeepAs] = Field(request.keepAs);
    message.fields[kKeepLike] = Field(request.keepLike);
    message.fields[kTo] = Field(request.to);
    QByteArrayList digests;
    for (const QByteArray& digest : request.knownDigests)
        digests << digest.toHex();
    message.fields[kKnownDigests] = digests.join(',').toStdString();
    message.fields[kMostBytes] = Number(request.mostBytes);
    return message;
}

// Stricter than Encode, which sends whatever it is given: an empty path, a negative `mostBytes` or
// an ill-formed digest goes out but is refused here.
bool Decode(const HelperWire::Message& message, FilesRequest& request)
{
    const auto& f = message.fields;
    if (f.size() != kRequestFields)
        return false;
    FilesRequest read;
    bool known = false;
    for (const KindLetter& k : kRequestKinds)
        if (k.letter == message.kind) {
            read.kind = k.kind;
            known = true;
        }
    if (!known || f[kPath].empty())
        return false;
    for (const char letter : f[kFlags]) {
        const FlagLetter* flag = nullptr;
        for (const FlagLetter& candidate : kFlagLetters)
            if (candidate.letter == letter)
                flag = &candidate;
        // An unknown letter is refused, and so is one that comes twice: in "rr" the second finds
        // its flag already true. The order of the letters does not matter.
        if (!flag || read.*flag->flag)
            return false;
        read.*flag->flag = true;
    }
    read.path = TextOf(f[kPath]);
    read.bytes = QByteArray::fromStdString(f[kBytes]);
    read.dataPath = TextOf(f[kDataPath]);
    read.suffix = TextOf(f[kSuffix]);
    read.keepAs = TextOf(f[kKeepAs]);
    read.keepLike = TextOf(f[kKeepLike]);
    read.to = TextOf(f[kTo]);
    if (!ReadNumber(f[kMostBytes], read.mostBytes) || read.mostBytes < 0)
        return false;
    // Splitting an empty array gives one empty part, which the length check below would refuse; a
    // request that knows no version has to skip the loop.
    if (const QByteArray digests = QByteArray::fromStdString(f[kKnownDigests]); !digests.isEmpty())
        for (const QByteArray& hex : digests.split(',')) {
            const QByteArray digest = QByteArray::fromHex(hex);
            // fromHex passes over characters that are not hexadecimal, so its result alone proves
            // little. Turning the digest back and comparing also refuses a stray character among
            // the 64, and upper case, which toHex never writes.
            if (hex.size() != 2 * kDigestBytes || digest.size() != kDigestBytes || digest.toHex() != hex)
                return false;
            read.knownDigests << digest;
        }
    request = std::move(read);
    return true;
}

// Every field is sent whatever the request was, those that do not concern it with their default
// values, because Decode refuses an answer of any other length.
HelperWire::Message Encode(const FilesAnswer& answer)
{
    HelperWire::Message message;
    message.kind = kAnswerKind;
    message.fields.resize(kAnswerFields);
    auto& f = message.fields;
    f[kDone] = Flag(answer.done);
    f[kError] = Number(answer.error);
    f[kAnswerBytes] = answer.bytes.toStdString();
    f[kKept] = Flag(answer.kept);
    f[kRefused] = Flag(answer.refused);
    f[kPlaced] = Flag(answer.placed);
    f[kEmptied] = Flag(answer.emptied);
    f[kAnswerKeepAs] = Field(answer.keepAs);
    f[kKeptAlso] = Paths(answer.keptAlso);
    f[kOwn] = Paths(answer.own);
    f[kEntries] = Entries(answer.entries);
    f[kFactsExists] = Flag(answer.facts.exists);
    f[kFactsLink] = Flag(answer.facts.link);
    f[kFactsKind] = std::string(1, LetterOf(answer.facts.kind));
    f[kFactsSize] = Number(answer.facts.size);
    f[kFactsModified] = Number(answer.facts.modifiedMs);
    f[kFactsOwnerWrites] = Flag(answer.facts.ownerWrites);
    return message;
}

bool Decode(const HelperWire::Message& message, FilesAnswer& answer)
{
    const auto& f = message.fields;
    if (message.kind != kAnswerKind || f.size() != kAnswerFields)
        return false;
    FilesAnswer read;
    // The checks run in order and stop at the first failure. The size test on kFactsKind comes
    // before its first letter is taken, so "fd" is refused instead of passing as a file.
    if (!ReadFlag(f[kDone], read.done) || !ReadNumber(f[kError], read.error) ||
        !ReadFlag(f[kKept], read.kept) || !ReadFlag(f[kRefused], read.refused) ||
        !ReadFlag(f[kPlaced], read.placed) || !ReadFlag(f[kEmptied], read.emptied) ||
        !ReadEntries(f[kEntries], read.entries) || !ReadFlag(f[kFactsExists], read.facts.exists) ||
        !ReadFlag(f[kFactsLink], read.facts.link) || f[kFactsKind].size() != 1 ||
        !KindOf(f[kFactsKind][0], read.facts.kind) || !ReadNumber(f[kFactsSize], read.facts.size) ||
        !ReadNumber(f[kFactsModified], read.facts.modifiedMs) ||
        !ReadFlag(f[kFactsOwnerWrites], read.facts.ownerWrites))
        return false;
    // These four conversions cannot fail, so they wait until every field that can be refused has
    // been accepted.
    read.bytes = QByteArray::fromStdString(f[kAnswerBytes]);
    read.keepAs = TextOf(f[kAnswerKeepAs]);
    read.keptAlso = PathsOf(f[kKeptAlso]);
    read.own = PathsOf(f[kOwn]);
    answer = std::move(read);
    return true;
}

HelperWire::Message Encode(const FilesQuestion& question)
{
    HelperWire::Message message;
    message.kind = kQuestionKind;
    for (const AboutWord& a : kAbouts)
        if (a.about == question.about)
            message.fields.push_back(a.word);
    // Sent for Commit too, usually of no use there, so that a question has two fields whatever it
    // is about.
    message.fields.push_back(question.version.toStdString());
    return message;
}

bool Decode(const HelperWire::Message& message, FilesQuestion& question)
{
    const auto& f = message.fields;
    if (message.kind != kQuestionKind || f.size() != 2)
        return false;
    FilesQuestion read;
    bool known = false;
    for (const AboutWord& a : kAbouts)
        if (f[0] == a.word) {
            read.about = a.about;
            known = true;
        }
    if (!known)
        return false;
    read.version = QByteArray::fromStdString(f[1]);
    question = std::move(read);
    return true;
}

// The reply does not say which question it answers, so the two sides can match them only by their
// order.
HelperWire::Message EncodeReply(bool yes)
{
    return {kReplyKind, {Flag(yes)}};
}

bool DecodeReply(const HelperWire::Message& message, bool& yes)
{
    return message.kind == kReplyKind && message.fields.size() == 1 && ReadFlag(message.fields[0], yes);
}

HelperWire::Message Encode(const FilesJournalLine& line)
{
    return {kJournalKind, {Field(line.title), Field(line.reply), Field(line.text)}};
}

bool Decode(const HelperWire::Message& message, FilesJournalLine& line)
{
    if (message.kind != kJournalKind || message.fields.size() != 3)
        return false;
    // Filled by position: the order must be that of FilesJournalLine's members and of Encode
    // above. All three are QString, so a swap would still compile.
    line = {TextOf(message.fields[0]), TextOf(message.fields[1]), TextOf(message.fields[2])};
    return true;
}

HelperWire::Message EncodeBeat()
{
    return {kBeatKind, {}};
}

// A beat carries nothing but its kind; one with a field is not taken for a beat.
bool IsBeat(const HelperWire::Message& message)
{
    return message.kind == kBeatKind && message.fields.empty();
}

HelperWire::Message EncodeStop()
{
    return {kStopKind, {}};
}

bool IsStop(const HelperWire::Message& message)
{
    return message.kind == kStopKind && message.fields.empty();
}

} // namespace FilesWire
