// A push button; a modal result set on it closes its form with that result when clicked.
#pragma once

#include "winui/control.h"

#include <functional>
#include <string>

class TButton : public TControl {
  public:
    explicit TButton(TControl_Owner& Owner, int Id = -1);
    std::u16string Caption() const;
    void Set_Caption(const std::u16string& Caption);
    int ModalResult() const { return m_Modal_Result; }
    void Set_ModalResult(int Result) { m_Modal_Result = Result; }
    // Enter presses the default button of a form (or the button that has the focus), Esc its
    // cancel button.
    bool Default() const { return m_Default; }
    void Set_Default(bool Default);
    bool Cancel() const { return m_Cancel; }
    void Set_Cancel(bool Cancel) { m_Cancel = Cancel; }
    std::function<void()> OnClick;

    // What a click does: the form takes the modal result, then OnClick runs.
    void Click();
    void Handle_Command(WORD Notification) override;

  private:
    int m_Modal_Result = 0;
    bool m_Default = false;
    bool m_Cancel = false;
};
