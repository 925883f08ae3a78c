/*
 * Loads bcrypt.dll and fills a table of function pointers, once, at the first call of Bcrypt.
 * Callers must look at Status before using a pointer, since after a failure some or all of them
 * are null.
 */
#include "signature/bcrypt_functions_win.h"

TBcrypt_Functions::TBcrypt_Functions() : Library(winui::Load_System_Library(L"bcrypt.dll")) {
    if (!Library.Valid()) {
        Status = Bcrypt_Library_Missing;
        return;
    }
    HMODULE dll = Library.Get();
    winui::Load_Function(dll, "BCryptOpenAlgorithmProvider", Open_Algorithm);
    winui::Load_Function(dll, "BCryptCloseAlgorithmProvider", Close_Algorithm);
    winui::Load_Function(dll, "BCryptCreateHash", Create_Hash);
    winui::Load_Function(dll, "BCryptHashData", Hash_Data);
    winui::Load_Function(dll, "BCryptFinishHash", Finish_Hash);
    winui::Load_Function(dll, "BCryptDestroyHash", Destroy_Hash);
    winui::Load_Function(dll, "BCryptImportKeyPair", Import_Key_Pair);
    winui::Load_Function(dll, "BCryptVerifySignature", Verify_Signature);
    winui::Load_Function(dll, "BCryptDestroyKey", Destroy_Key);
    winui::Load_Function(dll, "BCryptGenRandom", Gen_Random);
    // One missing function fails the whole table; Status does not tell which one it was.
    if (!Open_Algorithm || !Close_Algorithm || !Create_Hash || !Hash_Data || !Finish_Hash || !Destroy_Hash ||
        !Import_Key_Pair || !Verify_Signature || !Destroy_Key || !Gen_Random)
        Status = Bcrypt_Function_Missing;
}

TBcrypt_Functions& Bcrypt() {
    // Built once even when threads race for the first call; a failed load is kept too and not
    // tried again.
    static TBcrypt_Functions functions;
    return functions;
}
