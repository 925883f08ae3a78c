/*
 * Keeps plain pointers to the existing forms without owning them, so each form must be taken out
 * before it dies.
 */
#include "winui/form_list.h"

#include <algorithm>

namespace winui {

namespace {
std::vector<TForm*> Listed;
TForm* Main = nullptr;
} // namespace

void Form_Created(TForm& Form) {
    if (!Main) Main = &Form;
    Listed.push_back(&Form);
}

void Form_Destroyed(TForm& Form) {
    // No listed form moves up; the next one made becomes main.
    if (Main == &Form) Main = nullptr;
    Listed.erase(std::remove(Listed.begin(), Listed.end(), &Form), Listed.end());
}

void Set_Main_Form(TForm& Form) {
    Main = &Form;
}

TForm* Main_Form() {
    return Main;
}

const std::vector<TForm*>& Forms() {
    return Listed;
}

} // namespace winui
