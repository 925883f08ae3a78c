#include "setup/places/setup_places.h"

TJournal_Decision Decide_Journal(bool Elevated, TJournal_Owner Owner) {
    // The machine's journal needs the rights it was written with; the user's must never be acted
    // on with more rights than the programs that could have written it had.
    return (Owner == TJournal_Owner::Machine) == Elevated ? TJournal_Decision::Act
                                                          : TJournal_Decision::Leave_Waiting;
}

bool Default_Record_In_Own_Folder(const std::string& User_Sid) {
    return User_Sid == "S-1-5-18";
}
