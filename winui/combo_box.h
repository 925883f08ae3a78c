// Drop-down list (selection only) and list box.
#pragma once

#include "winui/control.h"

#include <functional>
#include <string>

class TComboBox : public TControl {
  public:
    explicit TComboBox(TControl_Owner& Owner, int Id = -1);
    void Add_Item(const std::u16string& Item);
    int Items_Count() const;
    // -1 when nothing is selected.
    int ItemIndex() const;
    // Does not call OnChange, as a selection made by the program does not.
    void Set_ItemIndex(int Index);
    std::u16string Text() const;
    void Set_Bounds(int Left, int Top, int Width, int Height) override;
    std::function<void()> OnChange;

    void Handle_Command(WORD Notification) override;
};

class TListBox : public TControl {
  public:
    explicit TListBox(TControl_Owner& Owner, int Id = -1);
    void Add_Item(const std::u16string& Item);
    int ItemIndex() const;
    std::function<void()> OnDblClick;

    void Handle_Command(WORD Notification) override;
};
