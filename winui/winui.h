// The whole window layer in one include.
#pragma once

#include "winui/application.h"
#include "winui/bevel.h"
#include "winui/button.h"
#include "winui/canvas.h"
#include "winui/combo_box.h"
#include "winui/control.h"
#include "winui/edit.h"
#include "winui/font.h"
#include "winui/form.h"
#include "winui/label.h"
#include "winui/open_dialog.h"
#include "winui/pause_painted.h"
#include "winui/types.h"
