#include "setup/installation/package_file.h"

#include <memory>

bool Read_Package_File(const std::u16string& Path, TOperator& Operator, const TReading_Hooks& Hooks) {
    std::unique_ptr<TByte_Source> source = Open_Package_File(Path);
    if (!source) {
        Operator.Show_Message(std::u16string(Cannot_Open_Text));
        return false;
    }
    std::u16string failure;
    if (!Read_Package_Source(*source, Update_Package, Package_Buffer, Hooks, failure)) {
        // Nothing may be installed from a package that was not read completely.
        Operator.Show_Message(failure);
        return false;
    }
    return true;
}
