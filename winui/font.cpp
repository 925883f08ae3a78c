/*
 * Keeps a font as a set of attributes and builds the GDI font when Handle is first asked for. A
 * change of face, height or style drops the cached font and calls the owner's callback, from which
 * a control asks for Handle again and gets the new one. Face names go through a lookup that
 * replaces a face that is not installed by a relative and remembers the answer.
 */
#include "winui/font.h"

#include <map>
#include <vector>

namespace winui {

int Screen_Dpi() {
    static const int Dpi = [] {
        Window_Dc Screen(nullptr);
        const int Value = GetDeviceCaps(Screen.Get(), LOGPIXELSY);
        // Falls back to 96 when the device gives no usable value.
        return Value > 0 ? Value : 96;
    }();
    return Dpi;
}

namespace {

int CALLBACK Note_Found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Found) {
    *reinterpret_cast<bool*>(Found) = true;
    // Zero ends the enumeration, as one match is enough.
    return 0;
}

bool Face_Installed(const std::u16string& Face) {
    // An empty name would match every face, and one of LF_FACESIZE characters or more leaves no
    // room for the terminating null.
    if (Face.empty() || Face.size() >= LF_FACESIZE) return false;
    LOGFONTW Wanted{};
    Wanted.lfCharSet = DEFAULT_CHARSET;
    Face.copy(reinterpret_cast<char16_t*>(Wanted.lfFaceName), Face.size());
    bool Found = false;
    Window_Dc Screen(nullptr);
    EnumFontFamiliesExW(Screen.Get(), &Wanted, Note_Found, reinterpret_cast<LPARAM>(&Found), 0);
    return Found;
}

// Close relatives of the faces the forms name, best first.
const std::map<std::u16string, std::vector<std::u16string>>& Relatives() {
    static const std::map<std::u16string, std::vector<std::u16string>> Table = {
        {u"MS Sans Serif", {u"Microsoft Sans Serif", u"Tahoma", u"Arial", u"Liberation Sans"}},
        {u"System", {u"Tahoma", u"MS Sans Serif", u"Arial", u"Liberation Sans"}},
        {u"FixedSys", {u"Fixedsys", u"Courier New", u"Liberation Mono", u"Courier"}},
        {u"Arial", {u"Liberation Sans", u"Helvetica", u"Tahoma", u"MS Sans Serif"}},
        {u"Times New Roman", {u"Liberation Serif", u"Times", u"Georgia", u"MS Serif"}},
    };
    return Table;
}

} // namespace

// If Arial and Liberation Sans are missing but Helvetica is installed, Arial gives Helvetica. When
// no relative is found, Name itself comes back and GDI chooses a substitute.
std::u16string Installed_Face(const std::u16string& Name) {
    static std::map<std::u16string, std::u16string> Known;
    if (auto Hit = Known.find(Name); Hit != Known.end()) return Hit->second;
    std::u16string Face = Name;
    if (!Face_Installed(Name)) {
        for (const auto& [Named, Relatives_Of] : Relatives()) {
            // TRUE ignores case, so "ms sans serif" finds its relatives too.
            if (CompareStringOrdinal(Wide(Named), -1, Wide(Name), -1, TRUE) != CSTR_EQUAL) continue;
            for (const auto& Relative : Relatives_Of) {
                if (Face_Installed(Relative)) {
                    Face = Relative;
                    break;
                }
            }
        }
    }
    // Failed searches are remembered as well, so a face installed while the program runs is not
    // noticed for a name already looked up.
    Known.emplace(Name, Face);
    return Face;
}

} // namespace winui

TFont::TFont() : m_Name(u"MS Sans Serif"), m_Height(11) {}

void TFont::Set_Name(std::u16string_view Name) {
    m_Name = Name;
    Changed();
}

void TFont::Set_Height(int Height) {
    m_Height = Height;
    Changed();
}

int TFont::Size() const {
    // At 96 pixels per inch, 11 pixels give 11 * 72 / 96 = 8.25, rounded to 8 points; Set_Size(8)
    // gives 10.67, rounded back to 11.
    return MulDiv(m_Height, 72, winui::Screen_Dpi());
}

void TFont::Set_Size(int Points) {
    Set_Height(MulDiv(Points, winui::Screen_Dpi(), 72));
}

void TFont::Set_Style(bool Bold, bool Italic, bool Underline) {
    m_Bold = Bold;
    m_Italic = Italic;
    m_Underline = Underline;
    Changed();
}

void TFont::Set_Color(TColor Color) {
    m_Color = Color;
    // Colour is not part of a GDI font, so the cached one stays.
    if (m_On_Change) m_On_Change();
}

void TFont::Assign(const TFont& Source) {
    m_Name = Source.m_Name;
    m_Height = Source.m_Height;
    m_Bold = Source.m_Bold;
    m_Italic = Source.m_Italic;
    m_Underline = Source.m_Underline;
    m_Color = Source.m_Color;
    // One call after all the attributes are copied, so that the callback runs once and sees the
    // complete font.
    Changed();
}

std::u16string TFont::Resolved_Name() const {
    return winui::Installed_Face(m_Name);
}

HFONT TFont::Handle() const {
    if (!m_Handle.Valid()) {
        LOGFONTW Description{};
        Description.lfHeight = -m_Height;
        Description.lfWeight = m_Bold ? FW_BOLD : FW_NORMAL;
        Description.lfItalic = m_Italic;
        Description.lfUnderline = m_Underline;
        Description.lfCharSet = DEFAULT_CHARSET;
        Description.lfOutPrecision = OUT_DEFAULT_PRECIS;
        Description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        Description.lfQuality = DEFAULT_QUALITY;
        // Cut so that the zeroed array keeps its terminating null.
        const std::u16string Face = Resolved_Name().substr(0, LF_FACESIZE - 1);
        Face.copy(reinterpret_cast<char16_t*>(Description.lfFaceName), Face.size());
        m_Handle.Reset(CreateFontIndirectW(&Description));
    }
    return m_Handle.Get();
}

void TFont::Changed() {
    // The control re-applies the new font before the old one is released below.
    winui::Font_Handle Old = std::move(m_Handle);
    // m_Handle has been emptied by the move, so a callback that asks for Handle gets a font built
    // from the new attributes.
    if (m_On_Change) m_On_Change();
}
