// Reading the update package from the window: the file-open dialog (unless the command line
// named the package), the header shown as soon as it is read, and every failure shown before
// the program ends.
#pragma once

#include "setup/window/main_form.h"
#include "setup/installation/operator.h"

#include <functional>
#include <string>

// Reads Package (or the file the operator picks when it is empty) completely into
// Update_Package and Package_Buffer, showing the header in Form as soon as it is read, in
// Language when that is not 0. Chosen hears of the file chosen, Header_Read of the header read.
TRead_Outcome Read_Package(TForm1& Form, TOperator& Operator, const std::u16string& Package,
                           char16_t Language, const std::function<void(const std::u16string&)>& Chosen,
                           const std::function<void()>& Header_Read);
