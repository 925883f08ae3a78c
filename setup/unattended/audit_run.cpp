#include "setup/unattended/audit_run.h"

#include "setup/audit/audit_check.h"
#include "setup/audit/audit_store.h"
#include "setup/field/audit_trail.h"
#include "setup/field/record_file.h"
#include "setup/places/setup_places.h"
#include "tools/texts/number_text.h"
#include "tools/texts/utf8_text.h"

#include <windows.h>

namespace {

constexpr TAudit_Outcome Not_Checked{Exit_Not_Read, u"the audit trail could not be checked"};

std::u16string Utf16(std::string_view Text) {
    std::u16string text;
    Utf8_To_Utf16(Text, text);
    return text;
}

std::u16string Error_Text(uint32_t Code) {
    return u"system error " + Decimal_Text(Code);
}

bool Missing(uint32_t Code) {
    return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
}

// The trail that this one was begun anew from, as its first block names it.
std::u16string Previous_Trail(const std::string& Trail) {
    static constexpr std::string_view label = "\r\nPrevious trail: ";
    const size_t at = Trail.find(label);
    if (at == std::string::npos) return {};
    const size_t from = at + label.size();
    const size_t end = Trail.find("\r\n", from);
    if (end == std::string::npos) return {};
    return Utf16(std::string_view(Trail).substr(from, end - from));
}

} // namespace

TAudit_Outcome Check_Audit(TInstallation_Record& Record) {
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
    if (key_error != 0 && !Missing(key_error)) {
        Record.Line(u"Audit", u"the audit key cannot be read (" + Error_Text(key_error) + u")");
        return Not_Checked;
    }
    if (key_error == 0) key.Id = Audit_Key_Id(key.Key, Hmac_Sha256);
    TAudit_Tail tail;
    const uint32_t tail_error = Read_Audit_Tail(tail);
    if (tail_error != 0 && !Missing(tail_error)) {
        Record.Line(u"Audit", u"the trail's tail cannot be read (" + Error_Text(tail_error) + u")");
        return Not_Checked;
    }
    std::vector<TAudit_Source> sources;
    std::string trail;
    const uint32_t trail_error = Read_Audit_File(path, trail);
    if (trail_error != 0 && !Missing(trail_error)) {
        Record.Line(u"Audit", path + u" cannot be read (" + Error_Text(trail_error) + u")");
        return Not_Checked;
    }
    // The old trail while it is there, then the trail, then what waits for it.
    if (const std::u16string previous = Previous_Trail(trail); !previous.empty()) {
        std::string old;
        if (Read_Audit_File(previous, old) == 0) sources.push_back({Utf16_To_Utf8(previous), std::move(old)});
    }
    const bool no_trail = Missing(trail_error);
    sources.push_back({Utf16_To_Utf8(path), std::move(trail)});
    const std::u16string pending = path.substr(0, path.find_last_of(u'\\') + 1) + std::u16string(Pending_Name);
    std::string waiting;
    if (Read_Audit_File(pending, waiting) == 0) sources.push_back({Utf16_To_Utf8(pending), std::move(waiting)});

    if (Missing(key_error) && Missing(tail_error) && no_trail && sources.size() == 1) {
        Record.Line(u"Audit", u"nothing is recorded on this computer: no trail, no audit key, no tail");
        return {Exit_Installed, u"nothing recorded"};
    }
    if (Missing(key_error)) Record.Line(u"Audit", u"no audit key on this computer: nothing here was sealed by it");
    const std::optional<TAudit_Tail> known_tail =
        tail_error == 0 ? std::optional<TAudit_Tail>(tail) : std::optional<TAudit_Tail>();
    const TAudit_Report report = Check_Audit_Trail(sources, key, known_tail, Hmac_Sha256);
    const TAudit_Finding* first_break = nullptr;
    for (const TAudit_Finding& finding : report.Findings) {
        Record.Line(u"Block", Utf16(Audit_Finding_Text(finding, sources)));
        if (!first_break && Breaks_Trail(finding.State)) first_break = &finding;
    }
    Record.Line(u"Sealed blocks", Decimal_Text(static_cast<uint32_t>(report.Sealed)) +
                                      (known_tail ? u"; the registry's tail is block " +
                                                        Decimal_Text(static_cast<uint32_t>(tail.Number))
                                                  : std::u16string(u"; no tail recorded")));
    if (!first_break) return {Exit_Installed, u"the audit trail is whole"};
    Record.Line(u"First break", Utf16(Audit_Finding_Text(*first_break, sources)));
    return {Exit_Not_Installed, u"the audit trail was changed"};
}
