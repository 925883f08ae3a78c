/*
 * Builds a message box from text lines and a row of buttons, runs it modally and returns the
 * result. Message_Box measures first, in characters for the columns and in pixels for the width,
 * then places the labels from top to bottom and the buttons under them. A "¤" in a line splits it
 * into a label and a value, set against a shared column. Show_Message and Ask_Confirmation choose
 * a place by the mouse pointer and pass fixed buttons.
 */
#include "tools/dialogs/message_dialogs.h"

#include "tools/dialogs/tools_form.h"
#include "tools/texts/number_text.h"
#include "tools/texts/set_tools_font.h"
#include "tools/texts/standard_texts.h"
#include "tools/texts/text_lines.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr char16_t Column_Mark = u'\u00A4';

// Kind is tested as a bit of the caller's set. Modal_Result also serves as the button's control
// ID.
struct TButton_Row_Entry {
    TButton_Kind Kind;
    uint8_t Caption_Code;
    int Modal_Result;
    bool Is_Default;
    bool Is_Cancel;
};

// The kinds in the order in which they stand in the box.
constexpr TButton_Row_Entry Button_Row[] = {
    {_Button_Ok, 2, mrOk, true, true},
    {_Button_Yes, 0, mrYes, true, false},
    {_Button_No, 1, mrNo, false, true},
};

// Rounds to the nearest integer, halves to the even neighbour.
int Round_Even(double Value) {
    return static_cast<int>(std::nearbyint(Value));
}

// All widths here are in characters. Max_Label_With_Value leaves out lines without a value, so a
// long plain line does not push the column to the right.
struct TText_Measures {
    int Lines = 1;
    int Max_Label = 0;
    int Max_Value = 0;
    int Max_Label_With_Value = 0;
};

// Characters before and after the first "¤" of each line; further marks count for neither.
TText_Measures Analyse(const std::vector<std::u16string>& Lines) {
    TText_Measures Measures;
    Measures.Lines = static_cast<int>(Lines.size());
    for (const auto& Line : Lines) {
        int L = 0;
        int R = 0;
        bool After_Mark = false;
        for (char16_t Ch : Line) {
            if (Ch == Column_Mark && !After_Mark)
                After_Mark = true;
            else if (Ch != Column_Mark)
                ++(After_Mark ? R : L);
        }
        Measures.Max_Label = std::max(Measures.Max_Label, L);
        Measures.Max_Value = std::max(Measures.Max_Value, R);
        if (R > 0) Measures.Max_Label_With_Value = std::max(Measures.Max_Label_With_Value, L);
    }
    return Measures;
}

} // namespace

int Message_Box(int Left, int Top, const std::u16string& Text, const std::u16string& Caption,
                TButton_Set Buttons) {
    // The lines as measured for the width keep their "¤".
    const std::vector<std::u16string> Lines = Split_Lines(Text);
    const TText_Measures Measures = Analyse(Lines);

    int Button_Count = 0;
    for (const auto& Entry : Button_Row)
        if (Buttons & Entry.Kind) ++Button_Count;
    // Buttons are 80 wide with gaps of 10: two take 170.
    const int Row_Width = Button_Count * 80 + (Button_Count - 1) * 10;

    const int Height0 = Measures.Lines * 20 + 70;
    // A negative Top asks for vertical centring.
    if (Top < 0) Top = (Screen_Height() - Height0) / 2;
    std::unique_ptr<TForm> Form;
    Create_Dialog_Form(Left, Top, 120, Height0, Caption, Form);

    TCanvas& Canvas = Form->Canvas();
    const bool Long_Text = Measures.Max_Label + Measures.Max_Value > 90;
    if (Long_Text) {
        if (Screen_Width() > 1000) {
            Canvas.Font().Set_Name(u"System");
        } else {
            Form->Font().Set_Name(u"MS Sans Serif");
            Form->Font().Set_Height(15);
        }
        Form->Font().Set_Color(clBlack);
    } else {
        Set_Tools_Font(0, Canvas.Font());
    }

    int W = 120;
    for (const auto& Line : Lines)
        W = std::max(W, Canvas.Text_Width(Line) + 28);
    // Room for the gap between the columns: 200 becomes 240.
    if (Measures.Max_Value > 0) W = Round_Even(W * 1.1 + 20);
    if (W < Row_Width + 28) W = Row_Width + 28;
    Form->Set_Width(W);

    int Col = 0;
    if (Measures.Max_Value > 0) {
        // Read after Set_Width, since the column depends on the final client width.
        const int C = Form->ClientWidth();
        // Shares the client width less 40 by character counts: 240 wide with 10 label and 30 value
        // characters gives 200 * 10 / 40 + 20 = 70.
        const int Product = (C - 40) * Measures.Max_Label_With_Value;
        Col =
            Round_Even(static_cast<double>(Product) / (Measures.Max_Label_With_Value + Measures.Max_Value)) +
            20;
    }

    int Y = 8;
    std::u16string Piece;
    bool Value_Part = false;
    // Y is captured by reference, so advancing it moves the labels made afterwards.
    auto Make_Label = [&](int X, const std::u16string& Caption_Text) {
        TLabel* Label = nullptr;
        Add_Label(X, Y, Caption_Text, *Form, Label);
        if (Long_Text) Label->Font().Assign(Form->Font());
        return Label;
    };
    auto Line_Label = [&](const std::u16string& Trimmed) {
        const int T = Canvas.Text_Width(Trimmed);
        // A value starts 5 pixels right of the column; a line without a mark is centred.
        return Make_Label(Value_Part ? Col + 5 : (W - 8 - T) / 2, Trimmed);
    };
    // Every line but the last gets its label here; the last one decides the box's height below.
    for (size_t K = 0; K < Lines.size(); ++K) {
        Piece.clear();
        Value_Part = false;
        for (char16_t Ch : Lines[K]) {
            if (Ch == Column_Mark) {
                const std::u16string Label_Part = Trim_Text(Piece) + u" :";
                // Starting at the column less the text width makes each label end at the column.
                Make_Label(Col - Canvas.Text_Width(Label_Part), Label_Part);
                Piece.clear();
                Value_Part = true;
            } else {
                Piece += Ch;
            }
        }
        // Leaves Piece and Value_Part as the last line set them, for use after the loop.
        if (K + 1 == Lines.size()) break;
        Line_Label(Trim_Text(Piece));
        Y += 16;
    }
    Piece = Trim_Text(Piece);
    int H = Y + 39;
    if (!Piece.empty())
        H += Line_Label(Piece)->Height();
    else
        Form->Set_ClientHeight(H);

    int BX = (W - 8 - Row_Width) / 2;
    for (const auto& Entry : Button_Row) {
        if (!(Buttons & Entry.Kind)) continue;
        TButton* Button = nullptr;
        Add_Button(BX, H - 31, 80, 23, Standard_Text(Entry.Caption_Code), *Form, Button);
        Button->Set_ModalResult(Entry.Modal_Result);
        Button->Set_Id(Entry.Modal_Result);
        Button->Set_Default(Entry.Is_Default);
        Button->Set_Cancel(Entry.Is_Cancel);
        // 80 for the button plus the gap of 10, matching Row_Width.
        BX += 90;
    }

    return Form->ShowModal();
}

namespace {
struct TPlace {
    int Left;
    int Top;
};

// Left is kept between 10 and two thirds of the screen width, 800 on a screen 1200 wide. Top has
// no lower bound: a pointer at y 50 gives -20, which Message_Box turns into vertical centring.
TPlace Near_Pointer(int Left_Offset) {
    const POINT Pointer = Mouse_Position();
    int Left = Pointer.x - Left_Offset;
    int Top = Pointer.y - 70;
    if (Left < 10)
        Left = 10;
    else if (Left > 2 * Screen_Width() / 3)
        Left = 2 * Screen_Width() / 3;
    if (Top > Screen_Height() - 200) Top = Screen_Height() - 200;
    return {Left, Top};
}
} // namespace

void Show_Message(const std::u16string& Text) {
    const TPlace Place = Near_Pointer(100);
    Message_Box(Place.Left, Place.Top, Text, Standard_Text(5), _Button_Ok);
}

bool Ask_Confirmation(const std::u16string& Text) {
    const TPlace Place = Near_Pointer(80);
    // Any result but mrYes counts as a refusal, including closing the box.
    return Message_Box(Place.Left, Place.Top, Text, Confirmation_Title(), _Button_Yes | _Button_No) == mrYes;
}
