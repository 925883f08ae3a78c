// A top-level window with its controls: made at run time, shown plainly or modally.
#pragma once

#include "winui/canvas.h"
#include "winui/control.h"
#include "winui/font.h"
#include "winui/handles.h"
#include "winui/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TButton;

class TForm : public TControl_Owner {
  public:
    // Makes the (hidden) window of the given class at once, so that sizes can be measured
    // before it is shown. Built dialogs use the class "TForm".
    explicit TForm(const std::u16string& Class_Name = u"TForm");
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Makes a control or component that the form owns and frees with itself.
    template <class T, class... Args> T* Add(Args&&... Arguments) {
        auto Component = std::make_unique<T>(*this, std::forward<Args>(Arguments)...);
        T* Result = Component.get();
        m_Components.push_back(std::move(Component));
        return Result;
    }
    template <class T> T* Add_Component() {
        auto Component = std::make_unique<T>();
        T* Result = Component.get();
        m_Components.push_back(std::move(Component));
        return Result;
    }

    std::u16string Caption() const;
    void Set_Caption(const std::u16string& Caption);

    // Outer place and size, read from the real window.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Set_Left(int Left);
    void Set_Top(int Top);
    void Set_Width(int Width);
    void Set_Height(int Height);
    void Set_Bounds(int Left, int Top, int Width, int Height);
    int ClientWidth() const;
    int ClientHeight() const;
    void Set_ClientWidth(int Width);
    void Set_ClientHeight(int Height);

    TColor Color() const override { return m_Color; }
    void Set_Color(TColor Color);
    HBRUSH Background_Brush() const override { return m_Brush.Get(); }
    TFont& Font() override { return m_Font; }
    TCanvas& Canvas() { return m_Canvas; }
    // bsDialog: fixed frame, no minimise or maximise box. The outer size stays.
    void Set_BorderStyle(TBorderStyle Style);
    // Without a system menu the caption has no close box.
    void Set_System_Menu(bool Shown);
    // The icon in the caption (forms have none unless set).
    void Set_Icon(HICON Icon);

    bool Visible() const;
    void Show();
    void Hide();
    // Back to the normal (not minimised or maximised) state.
    void Restore();
    // A modal form ends with mrCancel; the main form ends the program; others are hidden.
    void Close();
    // Shows the form, disables the program's other windows and runs a nested message loop until
    // a modal result is set; returns it. The close box gives mrCancel.
    int ShowModal();
    int ModalResult() const { return m_Modal_Result; }
    void Set_ModalResult(int Result) override { m_Modal_Result = Result; }
    bool In_Modal_Run() const { return m_In_Modal_Run; }

    HWND Handle() const override { return m_Window; }
    // The form whose window is Window, or nullptr.
    static TForm* Of_Window(HWND Window);
    // Runs on every activation of the form, after the activation is complete.
    std::function<void()> OnActivate;

    // Enter and Esc go to the default and cancel buttons, Tab and access keys to the dialog
    // manager. True when the message was used up.
    bool Translate_Key(MSG& Message);
    // Repaints the part of the form under a graphic control.
    void Invalidate_Area(const RECT& Area) override;

  private:
    static LRESULT CALLBACK Window_Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) noexcept;
    LRESULT Handle_Message(UINT Message, WPARAM W, LPARAM L);
    TControl* Control_Of(HWND Child) const;
    TButton* Find_Button(bool Default_Button) const;
    void Focus_First_Control();
    void Paint();

    HWND m_Window = nullptr;
    std::vector<std::unique_ptr<TComponent>> m_Components;
    TFont m_Font;
    TCanvas m_Canvas;
    TColor m_Color = clBtnFace;
    winui::Brush_Handle m_Brush;
    int m_Modal_Result = mrNone;
    bool m_In_Modal_Run = false;
};
