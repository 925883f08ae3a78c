// Texts from a package on the terminal.
#pragma once

#include <string>

// Control characters become "?" so that they cannot steer the terminal; the rest as UTF-8.
std::string Shown_Field(std::u16string Text);
