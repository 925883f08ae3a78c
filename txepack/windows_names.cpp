/*
 * Applies the Windows rules for names to plain text, without asking the system. Each name gets two
 * independent answers: Name_Key folds it for comparison, and Name_Fault gives the first reason to
 * refuse it, so a refused name still has a key. Check_Windows_Path takes a path apart, puts its
 * components through both and joins the keys behind the drive or root.
 */
#include "txepack/windows_names.h"

#include "txepack/windows_upper_case.h"

#include <vector>

// At -O3 GCC 12 warns falsely inside std::operator+ of a literal and a string (-Wrestrict, GCC
// bug 105651: an overlap it cannot see), and warnings are errors: off for this file's messages.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

bool Is_Dot_Or_Space(char16_t Ch) {
    return Ch == u'.' || Ch == u' ';
}

std::u16string Quoted(std::u16string_view Text) {
    return u"\"" + std::u16string(Text) + u"\"";
}

std::u16string Upper(std::u16string_view Text) {
    std::u16string Result(Text);
    for (char16_t& Ch : Result)
        Ch = Windows_Upper_Case(Ch);
    return Result;
}

// CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (also with the superscript digits 1 to 3) open
// the device, also with spaces or any extension after them ("NUL .txt"); CONIN$ and CONOUT$ are
// the console's own names.
bool Is_Device_Name(std::u16string_view Name) {
    // Only what precedes the first dot counts: "nul.tar.gz" leaves "nul". Without a dot, find
    // gives npos and the whole name is taken.
    std::u16string_view Base = Name.substr(0, Name.find(u'.'));
    while (!Base.empty() && Base.back() == u' ')
        Base.remove_suffix(1);
    const std::u16string Key = Upper(Base);
    if (Key == u"CON" || Key == u"PRN" || Key == u"AUX" || Key == u"NUL") return true;
    // The length test keeps longer names ordinary: "COM10" has five units and is no device here.
    if (Key.size() == 4 && (Key.starts_with(u"COM") || Key.starts_with(u"LPT"))) {
        const char16_t Digit = Key[3];
        return (Digit >= u'0' && Digit <= u'9') || Digit == u'\u00B9' || Digit == u'\u00B2' ||
               Digit == u'\u00B3';
    }
    return Upper(Name) == u"CONIN$" || Upper(Name) == u"CONOUT$";
}

// Always four digits, highest first: a tab gives "U+0009".
std::u16string Hex(char16_t Ch) {
    const char16_t* Digits = u"0123456789ABCDEF";
    std::u16string Text = u"U+";
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        Text.push_back(Digits[(Ch >> Shift) & 0xF]);
    return Text;
}

// The first test that hits gives the answer. The empty name must go first because back() needs a
// unit, and "." and ".." must precede the test for a trailing dot, which would give them the wrong
// reason.
std::u16string Name_Fault(std::u16string_view Name) {
    if (Name.empty()) return u"no file name";
    if (Name == u"." || Name == u"..") return Quoted(Name) + u" is no file name";
    for (char16_t Ch : Name) {
        if (Ch < 0x20)
            return Quoted(Name) + u" holds the control character " + Hex(Ch) +
                   u", which Windows does not allow in names";
        if (std::u16string_view(u"<>:\"/\\|?*").find(Ch) != std::u16string_view::npos)
            return Quoted(Name) + u" holds \"" + std::u16string(1, Ch) +
                   u"\", which Windows does not allow in names";
    }
    if (Is_Dot_Or_Space(Name.back()))
        return Quoted(Name) + u" ends with a dot or a space, which Windows drops";
    if (Is_Device_Name(Name)) return Quoted(Name) + u" is a device name on Windows";
    return {};
}

// "a.txt. ." and "A.TXT" both give "A.TXT".
std::u16string Name_Key(std::u16string_view Name) {
    while (!Name.empty() && Is_Dot_Or_Space(Name.back()))
        Name.remove_suffix(1);
    return Upper(Name);
}

} // namespace

TWindows_Name Check_Windows_Name(std::u16string_view Name) {
    return {Name_Key(Name), Name_Fault(Name)};
}

// For example "c:/RQ/./x/../a.txt" gives the key "C:\RQ\A.TXT" and no fault.
TWindows_Name Check_Windows_Path(std::u16string_view Path, bool Directory_Allowed) {
    std::u16string Text(Path);
    for (char16_t& Ch : Text)
        if (Ch == u'/') Ch = u'\\';
    // Rest and the components are views into Text, so Text must not change from here on.
    std::u16string_view Rest = Text;
    std::u16string Key;
    if (Rest.size() >= 2 && Rest[1] == u':' &&
        ((Rest[0] >= u'A' && Rest[0] <= u'Z') || (Rest[0] >= u'a' && Rest[0] <= u'z'))) {
        // Without a separator after the drive none is added: "C:a" and "C:\a" keep different keys.
        Key = Upper(Rest.substr(0, 2));
        Rest.remove_prefix(2);
    }
    // After a drive, doubled separators are no prefix: the next branch takes one, and the other
    // yields an empty component, which is skipped.
    if (Rest.starts_with(u"\\\\") && Key.empty()) {
        Key = u"\\\\";
        Rest.remove_prefix(2);
    } else if (Rest.starts_with(u'\\')) {
        Key += u"\\";
        Rest.remove_prefix(1);
    }
    std::vector<std::u16string_view> Components;
    std::u16string Fault;
    for (size_t Start = 0;;) {
        const size_t Cut = Rest.find(u'\\', Start);
        const std::u16string_view Component =
            Rest.substr(Start, Cut == std::u16string_view::npos ? Cut : Cut - Start);
        if (Component == u"..") {
            // At the root ".." has nothing to take back and is dropped. A fault already found
            // stays, even if its component is removed here.
            if (!Components.empty()) Components.pop_back();
        } else if (!Component.empty() && Component != u".") {
            if (Fault.empty()) Fault = Name_Fault(Component);
            Components.push_back(Component);
        }
        if (Cut == std::u16string_view::npos) break;
        Start = Cut + 1;
    }
    // The file name is what follows the last separator; "C:\RQ\" or "C:\RQ\.." name none.
    const size_t Last = Text.find_last_of(u"\\:");
    const std::u16string_view File_Name =
        Last == std::u16string::npos ? std::u16string_view(Text) : std::u16string_view(Text).substr(Last + 1);
    if (File_Name.empty() || File_Name == u"." || File_Name == u".." || Components.empty()) {
        if (Directory_Allowed) return {{}, Fault};
        if (Fault.empty()) Fault = Quoted(Path) + u" names no file";
    }
    for (size_t k = 0; k < Components.size(); ++k) {
        // Only between components, as the root has brought its own separator.
        if (k > 0) Key += u"\\";
        Key += Name_Key(Components[k]);
    }
    return {Key, Fault};
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
