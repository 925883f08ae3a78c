// Base classes of everything a form owns: components, and controls with a place on the form.
#pragma once

#include "winui/font.h"
#include "winui/handles.h"

#include "winui/types.h"

// What a control asks of the form that owns it. The form answers, so that the controls need no
// form header and the form's header may include theirs.
class TControl_Owner {
  public:
    virtual HWND Handle() const = 0;
    virtual TColor Color() const = 0;
    virtual TFont& Font() = 0;
    virtual HBRUSH Background_Brush() const = 0;
    virtual void Invalidate_Area(const RECT& Area) = 0;
    virtual void Set_ModalResult(int Result) = 0;

  protected:
    ~TControl_Owner() = default;
};

// Anything a form owns and frees with itself.
class TComponent {
  public:
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

  protected:
    TComponent() = default;
};

// A control on a form. Windowed controls own a child window; graphic controls (the bevel) are
// painted by their form and keep their place themselves.
class TControl : public TComponent {
  public:
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Set_Left(int Left) { Set_Bounds(Left, Top(), Width(), Height()); }
    void Set_Top(int Top) { Set_Bounds(Left(), Top, Width(), Height()); }
    void Set_Width(int Width) { Set_Bounds(Left(), Top(), Width, Height()); }
    void Set_Height(int Height) { Set_Bounds(Left(), Top(), Width(), Height); }
    virtual void Set_Bounds(int Left, int Top, int Width, int Height);

    bool Visible() const { return m_Visible; }
    void Set_Visible(bool Visible);
    bool Enabled() const;
    void Set_Enabled(bool Enabled);
    // Paints the control now, not at the next idle moment.
    void Repaint();

    HWND Handle() const { return m_Window; }
    TFont& Font() { return m_Font; }
    TControl_Owner& Owner() { return m_Owner; }
    int Id() const;
    void Set_Id(int Id);

    // Messages the form passes on to the control that sent them.
    virtual void Handle_Command(WORD /*Notification*/) {}
    virtual HBRUSH Handle_Color_Message(HDC Dc);
    virtual void Paint(HDC /*Dc*/) {}

  protected:
    explicit TControl(TControl_Owner& Owner);
    // Makes the child window; the control's font goes with it from then on.
    void Create_Window(const wchar_t* Class_Name, DWORD Style, DWORD Ex_Style, int Id);
    // After a change of the font or of the text: re-applies the font, resizes where automatic.
    virtual void Font_Changed();
    void Set_Background(TColor Color);

    TControl_Owner& m_Owner;
    TFont m_Font;
    HWND m_Window = nullptr;
    bool m_Visible = true;
    // Place of a graphic control, or the last place asked for before a window exists.
    RECT m_Bounds{};
    TColor m_Background = clWhite;
    bool m_Has_Background = false;
    winui::Brush_Handle m_Background_Brush;
};
