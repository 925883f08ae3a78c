#include "setup/installation_run.h"

#include "setup/main_form.h"
#include "winui/pause_painted.h"

namespace {
constexpr unsigned Progress_Pause_Ms = 1000;
}

void Show_Progress() {
    Form1->Memo1->Set_Text(Progress_Text);
    Form1->Memo1->Repaint();
    // The window stays painted and readable; the operator's clicks wait until the run is over.
    Pause_Painted(Progress_Pause_Ms);
}
