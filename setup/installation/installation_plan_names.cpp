/*
 * Works on path text alone and never looks at the disk; the only outside inputs are the local date
 * and the current language. The safety-copy name and its search mask go through the same
 * insertion, one with a date and the other with "*", so the mask fits the names made in that
 * language. The date reader then checks the part of a found name that begins at the mask's offset.
 */
#include "setup/installation/installation_plan_names.h"

#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

namespace {

constexpr size_t Max_Extension_Length = 20;

// Start of the file name: one past the last separator of drive or directories.
size_t File_Name_Start(std::u16string_view Path) {
    size_t last = Path.find_last_of(u"\\/:");
    return last == std::u16string_view::npos ? 0 : last + 1;
}

// Inserts Infix before the first "." of the file name, or appends it where the name has none.
std::u16string Insert_Before_Extension(const std::u16string& Path, const std::u16string& Infix) {
    if (Path.empty()) return {};
    size_t dot = Path.find(u'.', File_Name_Start(Path));
    if (dot == std::u16string::npos) return Path + Infix;
    // X.tar.gz becomes X_up_to_05_03_2024.tar.gz: the first dot counts, not the last.
    return Path.substr(0, dot) + Infix + Path.substr(dot, Max_Extension_Length);
}

bool All_Digits(std::u16string_view Text) {
    for (char16_t c : Text)
        if (!Is_Digit(c)) return false;
    // Empty text is no number, though the loop finds nothing wrong with it.
    return !Text.empty();
}

} // namespace

std::u16string Directory_Part(std::u16string_view Path) {
    size_t length = Path.size();
    // The limit of two keeps a drive: C:X.exe gives C: here.
    while (length > 2 && Path[length - 1] != u'\\')
        --length;
    return std::u16string(Path.substr(0, length));
}

void For_Each_List_Item(std::u16string_view List, const std::function<void(const std::u16string&)>& Item) {
    std::u16string current;
    // The added "^" ends the last item too, so A^^B hands over A and then B.
    for (char16_t c : std::u16string(List) + u"^") {
        if (c != u'^') {
            current += c;
            continue;
        }
        if (!current.empty()) Item(current);
        current.clear();
    }
}

std::u16string Safety_Copy_Date_Text(const TCivil_Date& Date) {
    return Int_To_Fixed(Date.Day, 2) + u"_" + Int_To_Fixed(Date.Month, 2) + u"_" + Int_To_Fixed(Date.Year, 4);
}

bool Read_Safety_Copy_Date(std::u16string_view Text, double& Value) {
    if (Text.size() != 10 || Text[2] != u'_' || Text[5] != u'_') return false;
    std::u16string_view day = Text.substr(0, 2), month = Text.substr(3, 2), year = Text.substr(6, 4);
    if (!All_Digits(day) || !All_Digits(month) || !All_Digits(year)) return false;
    int d = Read_Int(day), m = Read_Int(month), y = Read_Int(year);
    // The month must be in range before its days are looked up; 30_02_2024 then fails on the day.
    // Value stays untouched on every refusal.
    if (y < 1951 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
    if (d > Days_In_Month(y, m)) return false;
    Value = Encode_Date(y, m, d);
    return true;
}

std::u16string Safety_Copy_Name(const std::u16string& Path, const TCivil_Date& Date) {
    return Insert_Before_Extension(Path, Language_Text(u"_up_to_~_bis_") + Safety_Copy_Date_Text(Date));
}

std::u16string Safety_Copy_Name(const std::u16string& Path) {
    return Safety_Copy_Name(Path, Local_Today());
}

std::u16string Safety_Copy_Mask(const std::u16string& Path) {
    return Insert_Before_Extension(Path, Language_Text(u"_up_to_~_bis_") + u"*");
}

size_t Safety_Copy_Date_Offset(const std::u16string& Mask) {
    size_t star = Mask.find(u'*');
    if (star == std::u16string::npos) return 0;
    // For C:\P\X_up_to_*.exe the star is at 13 and the name starts at 5, so the date starts at 8.
    return star - File_Name_Start(std::u16string_view(Mask).substr(0, star));
}
