// The forms that exist. The first form made is the main form until it goes (or the application
// runs another); built forms are owned by it. Apart from the application so that the forms need
// not know the application that runs them.
#pragma once

#include <vector>

class TForm;

namespace winui {

void Form_Created(TForm& Form);
void Form_Destroyed(TForm& Form);
void Set_Main_Form(TForm& Form);
TForm* Main_Form();
// In the order they were made.
const std::vector<TForm*>& Forms();

} // namespace winui
