/*
 * Wraps the system COMBOBOX and LISTBOX windows. Items and selection live in those windows and are
 * read back by message, with no copy kept here. The form passes their notifications to
 * Handle_Command, which calls the program's callback for a changed selection or a double click.
 */
#include "winui/combo_box.h"

#include "winui/form.h"

namespace {
// The height given to the window of a drop-down list is that of its opened list.
constexpr int Dropped_List_Height = 200;
} // namespace

TComboBox::TComboBox(TControl_Owner& Owner, int Id) : TControl(Owner) {
    m_Bounds = {0, 0, 145, Dropped_List_Height};
    Create_Window(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, Id);
}

void TComboBox::Add_Item(const std::u16string& Item) {
    SendMessageW(m_Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(winui::Wide(Item)));
}

int TComboBox::Items_Count() const {
    return static_cast<int>(SendMessageW(m_Window, CB_GETCOUNT, 0, 0));
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(m_Window, CB_GETCURSEL, 0, 0));
}

void TComboBox::Set_ItemIndex(int Index) {
    // An Index of -1 clears the selection.
    SendMessageW(m_Window, CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
}

std::u16string TComboBox::Text() const {
    // In a selection-only list the window text is the text of the selected item.
    return winui::Window_Text(m_Window);
}

// The visible height follows the font; the height asked for is kept for nothing else.
void TComboBox::Set_Bounds(int Left, int Top, int Width, int) {
    TControl::Set_Bounds(Left, Top, Width, Dropped_List_Height);
}

void TComboBox::Handle_Command(WORD Notification) {
    if (Notification == CBN_SELCHANGE && OnChange) OnChange();
}

// m_Bounds is still all zero here, so the list has no size until Set_Bounds is called.
TListBox::TListBox(TControl_Owner& Owner, int Id) : TControl(Owner) {
    // Without LBS_NOTIFY the list would not report double clicks and OnDblClick would not run.
    Create_Window(L"LISTBOX", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, Id);
}

void TListBox::Add_Item(const std::u16string& Item) {
    SendMessageW(m_Window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(winui::Wide(Item)));
}

int TListBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(m_Window, LB_GETCURSEL, 0, 0));
}

void TListBox::Handle_Command(WORD Notification) {
    if (Notification == LBN_DBLCLK && OnDblClick) OnDblClick();
}
