/*
 * Checks the audit trail and writes what it finds into the installation record, ending in whole,
 * nothing recorded, changed or not checked. The key and the tail are read first, then the trail,
 * its set-aside predecessors and the pending file are streamed, each through a TAudit_Scan of its
 * own. Check_Audit_Scans judges the scans together and fetches single blocks again by file index,
 * so files and scans must stay in the same order and the handles open until it returns.
 */
#include "setup/unattended/audit_run.h"

#include "setup/audit/audit_check.h"
#include "setup/audit/audit_store.h"
#include "setup/field/audit_trail.h"
#include "setup/field/record_file.h"
#include "setup/places/exact_file.h"
#include "setup/places/setup_places.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"

#include <windows.h>

#include <memory>

namespace {

// The outcome when no verdict was reached. Its exit code differs from that of a changed trail, so
// a caller can tell "unknown" from "broken".
constexpr TAudit_Outcome Not_Checked{Exit_Not_Read, u"the audit trail could not be checked"};

std::u16string Utf16(std::string_view Text) {
    std::u16string text;
    Utf8_To_Utf16(Text, text);
    return text;
}

std::u16string Error_Text(uint32_t Code) {
    return u"system error " + Decimal_Text(Code);
}

// Tells absence from failure. A missing key, tail or trail is a state the check can judge; another
// error leaves it not knowing what is there, and the check ends.
bool Missing(uint32_t Code) {
    return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
}

// How many set-aside trails back the check follows the chain.
constexpr int Previous_Trails_Most = 8;
// How much of the unelevated runs' file the check lists: its end, as text it does not judge.
constexpr uint64_t Users_Text_Most = 16u << 10;
// The pieces in which each file is read.
constexpr DWORD Piece_Bytes = 1u << 20;

// A file the check reads: as a stream once, then a block of it again where the chain asks.
struct TAudit_File {
    std::string Name; // UTF-8, as the findings name it
    // Stays open after the scan, so that a block read again comes from the file that was scanned,
    // even if its name has since been given to another.
    winui::File_Handle File;
};

uint32_t Open_Audit_File(const std::u16string& Path, TAudit_File& File) {
    // Shares reading, writing and deleting, so that the check does not keep another process from
    // appending to the trail or renaming it.
    TExact_File file = Open_Exact_File(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       TExact_Open::Open_Only);
    // Callers take 0 for success, so an invalid handle without an error code is reported as access
    // denied. File is left untouched on failure, its name included.
    if (!file.File.Valid()) return file.Error != 0 ? file.Error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    File.Name = Utf16_To_Utf8(Path);
    File.File = std::move(file.File);
    return 0;
}

// The whole file through Scan, piece by piece: what it keeps grows with the blocks, not the bytes.
uint32_t Scan_Audit_File(HANDLE File, TAudit_Scan& Scan) {
    const std::unique_ptr<char[]> piece(new char[Piece_Bytes]);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(File, piece.get(), Piece_Bytes, &read, nullptr)) return GetLastError();
        if (read == 0) break;
        Scan.Feed(std::string_view(piece.get(), read));
    }
    // Reached at the end of the file alone. After a failed read the scan is left unended, and its
    // contents are not to be used.
    Scan.End();
    return 0;
}

uint32_t Read_Audit_Block(HANDLE File, uint64_t Offset, size_t Count, std::string& Bytes) {
    Bytes.assign(Count, '\0');
    size_t done = 0;
    while (done < Count) {
        // The position goes with the request, so the read does not depend on where the scan left
        // the file pointer. It is split into two halves: offset 0x100000010 gives OffsetHigh 1 and
        // Offset 0x10. A read may bring fewer bytes than asked for, hence the loop.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(Offset + done);
        at.OffsetHigh = static_cast<DWORD>((Offset + done) >> 32);
        DWORD read = 0;
        if (!ReadFile(File, Bytes.data() + done, static_cast<DWORD>(Count - done), &read, &at)) return GetLastError();
        if (read == 0) break;
        done += read;
    }
    Bytes.resize(done);
    return 0;
}

uint64_t Seals_Of(const std::vector<std::unique_ptr<TAudit_Scan>>& Scans) {
    uint64_t seals = 0;
    for (const auto& scan : Scans) seals += scan->Seals;
    return seals;
}

// The trails that this one was begun anew from, newest first, as their own sealed blocks name
// them: only the installer's own set-aside trails in its folder are read; a foreign one is named.
void Previous_Trails(const std::u16string& Path, const TAudit_Scan& Trail, const TAudit_Key& Key,
                     std::vector<TAudit_File>& Files, std::vector<std::unique_ptr<TAudit_Scan>>& Scans,
                     TInstallation_Record& Record) {
    const std::string trail_path = Utf16_To_Utf8(Path);
    // Two limits end the walk: the number of trails, and the seal lines counted so far, the
    // current trail's included. The sum is tested before a trail is opened, so the last one read
    // can still take it past Audit_Seals_Most.
    for (int level = 0; level < Previous_Trails_Most && Seals_Of(Scans) + Trail.Seals <= Audit_Seals_Most; ++level) {
        // The first step follows the name in the current trail, later steps the name in the trail
        // read last.
        const std::optional<TPrevious_Trail>& named = Scans.empty() ? Trail.Previous : Scans.back()->Previous;
        if (!named) break;
        const TPrevious_Kind kind = Previous_Trail_Kind(trail_path, named->Name);
        if (kind == TPrevious_Kind::Foreign) {
            Record.Line(u"Previous trail", Utf16(named->Name) + u": not the installer's own trail; named, never read");
            break;
        }
        if (kind == TPrevious_Kind::None) {
            // "(none)" ends the chain without a line in the record; another name that is not
            // recognised is written down.
            if (named->Name != "(none)")
                Record.Line(u"Previous trail", Utf16(named->Name) + u": not a name the installer gives; not read");
            break;
        }
        // Stops at a trail already read, so that two trails naming each other are not read in turn
        // until the level limit.
        bool seen = false;
        for (const TAudit_File& file : Files) seen = seen || file.Name == named->Name;
        if (seen) break;
        const TPrevious_Trail old = *named;
        TAudit_File file;
        auto scan = std::make_unique<TAudit_Scan>(Key, Hmac_Sha256, old.Sealed_End);
        uint32_t code = Open_Audit_File(Utf16(old.Name), file);
        if (code == 0) code = Scan_Audit_File(file.File.Get(), *scan);
        // An old trail that cannot be read ends the chain but not the check: the newer trails are
        // still judged.
        if (code != 0) {
            Record.Line(u"Previous trail", Utf16(old.Name) + u" cannot be read (" + Error_Text(code) + u")");
            break;
        }
        // Added together and only after a complete scan, so that one index means the same trail in
        // both vectors.
        Files.push_back(std::move(file));
        Scans.push_back(std::move(scan));
    }
}

// The unelevated runs' blocks: outside the seal, listed (their file's end) and never judged.
void List_Users_Blocks(const std::u16string& Path, TInstallation_Record& Record) {
    const std::u16string users = Users_Trail_Path(Path);
    std::string text;
    uint64_t size = 0;
    // A file that is absent, unreadable or empty is passed over without a line. Nothing in this
    // method affects the outcome of the check.
    if (Read_Audit_File_End(users, Users_Text_Most, text, size) != 0 || size == 0) return;
    // From the first block that begins within what was read.
    if (size > text.size()) {
        // What was read may begin inside a block, so the text up to the first empty line is
        // dropped. Adding 2 keeps that empty line's own line end: "xx\r\n\r\nA" becomes "\r\nA",
        // the form in which a block begins. Without an empty line no text is left.
        const size_t start = text.find("\r\n\r\n");
        text = start == std::string::npos ? std::string() : text.substr(start + 2);
    }
    size_t blocks = 0;
    // Counts the empty lines that begin blocks. One at the very start has no line end before it
    // and is added below: "\r\nA\r\n\r\nB\r\n" gives 1 here and 2 in the end.
    for (size_t at = text.find("\r\n\r\n"); at != std::string::npos; at = text.find("\r\n\r\n", at + 2)) ++blocks;
    if (text.starts_with("\r\n")) ++blocks;
    Record.Line(u"Unelevated runs", users + u": " + Decimal_Text(static_cast<int64_t>(size)) +
                                        u" bytes of standard users' runs, outside the seal (not checked); the last " +
                                        Decimal_Text(static_cast<int64_t>(blocks)) + u" blocks follow as text");
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        // A last line without a line end is listed too; moving past it then takes from beyond the
        // size and ends the loop. Empty lines are skipped.
        if (end == std::string::npos) end = text.size();
        if (end > from) Record.Line(u"Unelevated", Utf16(std::string_view(text).substr(from, end - from)));
        from = end + 2;
    }
}

TAudit_Outcome Check_Audit_Trail_Files(TInstallation_Record& Record) {
    const std::u16string path = Audit_Trail_Path();
    Record.Line(u"Audit trail", path.empty() ? u"(the system names no folder for program data)" : path);
    if (path.empty()) return Not_Checked;
    if (!Running_Elevated()) {
        Record.Line(u"Audit", u"this run is not elevated: it can read neither the audit key nor the trail's "
                              u"tail, so it cannot tell whether the trail is whole. Run it as administrator.");
        return Not_Checked;
    }
    TAudit_Key key;
    const uint32_t key_error = Read_Audit_Key(key.Key);
    // A missing key does not end the check, as its absence is judged together with the tail and
    // the files further down. The scans then run with a key left at its defaults.
    if (key_error != 0 && !Missing(key_error)) {
        Record.Line(u"Audit", u"the audit key cannot be read (" + Error_Text(key_error) + u")");
        return Not_Checked;
    }
    if (key_error == 0) key.Id = Audit_Key_Id(key.Key, Hmac_Sha256);
    TAudit_Tail tail;
    const uint32_t tail_error = Read_Audit_Tail(tail);
    // An unreadable tail must not pass for an absent one: the check is told of an absent tail as
    // "none known" and would judge the trail without it.
    if (tail_error != 0 && !Missing(tail_error)) {
        Record.Line(u"Audit", u"the trail's tail cannot be read (" + Error_Text(tail_error) + u")");
        return Not_Checked;
    }
    // The old trails while they are there, then the trail, then what waits for it: each read as a
    // stream, the old ones named by the one after them.
    TAudit_File trail;
    TAudit_Scan trail_scan(key, Hmac_Sha256);
    uint32_t trail_error = Open_Audit_File(path, trail);
    if (trail_error == 0)
        trail_error = Scan_Audit_File(trail.File.Get(), trail_scan);
    else
        trail_scan.End(); // none: an empty stream
    if (trail_error != 0 && !Missing(trail_error)) {
        Record.Line(u"Audit", path + u" cannot be read (" + Error_Text(trail_error) + u")");
        return Not_Checked;
    }
    // Set here again because a failed open leaves the name empty, and the findings need it for a
    // missing trail too.
    trail.Name = Utf16_To_Utf8(path);
    std::vector<TAudit_File> older;
    std::vector<std::unique_ptr<TAudit_Scan>> older_scans;
    // Without the audit key the chain of older trails is not followed.
    if (key_error == 0) Previous_Trails(path, trail_scan, key, older, older_scans, Record);
    const bool no_trail = Missing(trail_error);
    std::vector<TAudit_File> files;
    std::vector<TAudit_Scan*> scans;
    // The older trails were collected newest first and are turned round here, so that the check
    // sees the blocks in the order they were written: {B, A} becomes A, B, then the trail, then
    // the pending file. The scans stay owned by older_scans, which must outlive the pointers.
    for (size_t i = older.size(); i-- > 0;) {
        files.push_back(std::move(older[i]));
        scans.push_back(older_scans[i].get());
    }
    // Added even when the trail is missing: it then stands for an empty stream and keeps its place
    // among the sources.
    files.push_back(std::move(trail));
    scans.push_back(&trail_scan);
    // The pending file lies in the trail's folder; adding 1 keeps the backslash, so the name can
    // be appended directly.
    const std::u16string pending_path = path.substr(0, path.find_last_of(u'\\') + 1) + std::u16string(Pending_Name);
    TAudit_File pending;
    TAudit_Scan pending_scan(key, Hmac_Sha256);
    if (Open_Audit_File(pending_path, pending) == 0 && Scan_Audit_File(pending.File.Get(), pending_scan) == 0) {
        files.push_back(std::move(pending));
        scans.push_back(&pending_scan);
    }
    std::vector<TAudit_Source> sources; // their names, for the findings
    for (const TAudit_File& file : files) sources.push_back({file.Name, {}});

    List_Users_Blocks(path, Record);
    // One source means that there is neither an older trail nor a pending file, just the trail's
    // own place. The four conditions must hold together: a trail that is gone while its key or
    // tail remains goes on to the check and is not reported as "nothing recorded".
    if (Missing(key_error) && Missing(tail_error) && no_trail && sources.size() == 1) {
        Record.Line(u"Audit", u"nothing is recorded on this computer: no trail, no audit key, no tail");
        return {Exit_Installed, u"nothing recorded"};
    }
    if (Missing(key_error)) Record.Line(u"Audit", u"no audit key on this computer: nothing here was sealed by it");
    const std::optional<TAudit_Tail> known_tail =
        tail_error == 0 ? std::optional<TAudit_Tail>(tail) : std::optional<TAudit_Tail>();
    // The callback's Source is an index into files, which was filled in step with scans; neither
    // may change before this call returns.
    const TAudit_Report report =
        Check_Audit_Scans(scans, key, known_tail, Hmac_Sha256,
                          [&](size_t Source, uint64_t Offset, size_t Count, std::string& Bytes) {
                              return Read_Audit_Block(files[Source].File.Get(), Offset, Count, Bytes);
                          });
    // This and the read error are tested before the findings are written, so that a check without
    // a verdict does not leave findings that look like one.
    if (report.Over_Bound) {
        Record.Line(u"Audit", u"the trail and its files hold more than " +
                                  Decimal_Text(static_cast<int64_t>(Audit_Seals_Most)) +
                                  u" seal lines, more than /AUDIT checks: not checked");
        return Not_Checked;
    }
    if (report.Read_Error != 0) {
        Record.Line(u"Audit", u"a block of the trail cannot be read again (" + Error_Text(report.Read_Error) + u")");
        return Not_Checked;
    }
    const TAudit_Finding* first_break = nullptr;
    for (const TAudit_Finding& finding : report.Findings) {
        Record.Line(u"Block", Utf16(Audit_Finding_Text(finding, sources)));
        // The loop goes on after the first break, so the record lists the later findings as well.
        // The pointer refers into report.Findings and is valid as long as report is.
        if (!first_break && Breaks_Trail(finding.State)) first_break = &finding;
    }
    Record.Line(u"Sealed blocks", Decimal_Text(static_cast<uint32_t>(report.Sealed)) +
                                      (known_tail ? u"; the registry's tail is block " +
                                                        Decimal_Text(static_cast<uint32_t>(tail.Number))
                                                  : std::u16string(u"; no tail recorded")));
    // Lost blocks are reported but do not change the outcome. first_lost is read when the count is
    // not 0, so Lost_Blocks has to set it in that case.
    const TAudit_Finding* first_lost = nullptr;
    if (const uint64_t lost = Lost_Blocks(report, &first_lost); lost != 0) {
        Record.Line(u"Lost blocks",
                    Decimal_Text(static_cast<int64_t>(lost)) +
                        u": they reached neither the trail nor the pending file; the block after "
                        u"them names their runs (not a break)");
        Record.Line(u"First lost", Utf16(Audit_Finding_Text(*first_lost, sources)));
    }
    // The outcome depends on first_break alone. A changed trail is then named by its first break,
    // and its exit code differs from that of Not_Checked.
    if (!first_break) return {Exit_Installed, u"the audit trail is whole"};
    Record.Line(u"First break", Utf16(Audit_Finding_Text(*first_break, sources)));
    return {Exit_Not_Installed, u"the audit trail was changed"};
}

} // namespace

// Turns an exception derived from std::exception, running out of memory included, into
// Not_Checked, so that a check that broke off is taken neither for a whole trail nor for a changed
// one. Lines recorded before the exception stay in the record.
TAudit_Outcome Check_Audit(TInstallation_Record& Record) {
    // Whatever fails on the way (memory, the system) is said in the record: never a crash with
    // no record of the check.
    try {
        return Check_Audit_Trail_Files(Record);
    } catch (const std::exception& Error) {
        std::u16string what;
        Utf8_To_Utf16(Error.what(), what);
        Record.Line(u"Audit", u"the check failed (" + what + u")");
    }
    return Not_Checked;
}
