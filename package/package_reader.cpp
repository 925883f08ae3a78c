#include "package/update_package.h"

bool Read_Package_Source(TByte_Source&, TUpdate_Package&, TPackage_Buffer&, const TReading_Hooks&,
                         std::u16string& Failure_Text) {
    Failure_Text = u"Paketleser fehlt noch";
    return false;
}
