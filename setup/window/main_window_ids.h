// The main window's control IDs. The window makes its controls with them; the end-to-end driver
// finds the controls by them, and its scripts (the scenarios, the demo) name the controls by the
// names in Main_Window_Controls, which the driver turns into these numbers.
#pragma once

enum TMain_Window_Id : int {
    Label1_Id = 101,    // the package's title
    Label2_Id = 102,    // "Language / Sprache"
    Label3_Id = 103,    // the welcome line
    ComboBox1_Id = 104, // the language
    Button2_Id = 105,   // "Start Installation"
    Button3_Id = 106,   // "Exit / Abbruch"
    Memo1_Id = 107,     // the plan, then the progress
};

struct TNamed_Control {
    const char* Name;
    TMain_Window_Id Id;
};

inline constexpr TNamed_Control Main_Window_Controls[] = {
    {"Label1", Label1_Id},   {"Label2", Label2_Id},   {"Label3", Label3_Id}, {"ComboBox1", ComboBox1_Id},
    {"Button2", Button2_Id}, {"Button3", Button3_Id}, {"Memo1", Memo1_Id},
};
