/*
 * Turns the stored settings into one modal file-open request and keeps the chosen path, which also
 * prefills the next call.
 */
#include "winui/open_dialog.h"

#include <commdlg.h>

#include <vector>

bool TOpenDialog::Execute() {
    // "A|B|C|D" becomes "A\0B\0C\0D\0\0", the form GetOpenFileName reads.
    std::u16string Filter = m_Filter;
    for (auto& Ch : Filter)
        if (Ch == u'|') Ch = u'\0';
    Filter.append(2, u'\0');

    std::vector<wchar_t> Name(32768, L'\0');
    // Copies at most 32767 units, so the last zero of the buffer always ends the name.
    m_File_Name.copy(reinterpret_cast<char16_t*>(Name.data()), std::min(m_File_Name.size(), Name.size() - 1));

    OPENFILENAMEW Request{};
    Request.lStructSize = sizeof(Request);
    Request.hwndOwner = GetActiveWindow();
    Request.lpstrFilter = winui::Wide(Filter);
    Request.nFilterIndex = static_cast<DWORD>(m_Filter_Index);
    Request.lpstrFile = Name.data();
    // Counted in characters, not bytes.
    Request.nMaxFile = static_cast<DWORD>(Name.size());
    Request.lpstrInitialDir = m_Initial_Dir.empty() ? nullptr : winui::Wide(m_Initial_Dir);
    Request.lpstrTitle = m_Title.empty() ? nullptr : winui::Wide(m_Title);
    Request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // Cancelling and failing both end here, with the earlier file name kept.
    if (!GetOpenFileNameW(&Request)) return false;
    m_File_Name = reinterpret_cast<const char16_t*>(Name.data());
    return true;
}
