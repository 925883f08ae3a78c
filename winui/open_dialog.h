// The system's file-open dialog, set up when used.
#pragma once

#include "winui/control.h"

#include <string>

class TOpenDialog : public TComponent {
  public:
    TOpenDialog() = default;
    // "Description|mask|Description|mask..." as the forms write it.
    void Set_Filter(const std::u16string& Filter) { m_Filter = Filter; }
    void Set_FilterIndex(int Index) { m_Filter_Index = Index; }
    void Set_InitialDir(const std::u16string& Directory) { m_Initial_Dir = Directory; }
    void Set_Title(const std::u16string& Title) { m_Title = Title; }
    // Shows the dialog over the active window; true when a file was chosen.
    bool Execute();
    const std::u16string& FileName() const { return m_File_Name; }
    void Set_FileName(const std::u16string& Name) { m_File_Name = Name; }

  private:
    std::u16string m_Filter;
    int m_Filter_Index = 1;
    std::u16string m_Initial_Dir;
    std::u16string m_Title;
    std::u16string m_File_Name;
};
